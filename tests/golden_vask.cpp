// The golden suite of the vask tool: nine cases, each running the tool in a private home and
// comparing what it does with golden files and marker texts.

#include "tests/golden_vask.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "golden/platform/file.hpp"
#include "golden/platform/utf8.hpp"
#include "golden/runner/assertions.hpp"
#include "golden/runner/capture.hpp"
#include "golden/runner/failure.hpp"
#include "golden/platform/replace_file.hpp"
#include "tests/golden_diff.hpp"
#include "tests/golden_variables.hpp"

namespace golden {
namespace {

// The text of a failed result that was used as if it had succeeded.
constexpr std::string_view error_result_text = "called `value()` on an error result";

std::filesystem::path project_root() { return GOLDEN_PROJECT_ROOT; }

std::string read_error(const std::filesystem::path& path, std::string_view description) {
    return "Failed to read " + path.string() + ": " + std::string(description);
}

std::string read_golden_file(const std::filesystem::path& path,
                             Position where = Position::current()) {
    auto content = platform::read_file(path);
    if (auto* error = std::get_if<platform::OsError>(&content)) {
        runner::fail(read_error(path, error->describe()), where);
    }
    return std::move(std::get<std::string>(content));
}

// The length of the Unicode White_Space character that `text` starts (or, with `at_end`, ends)
// with; 0 when there is none.
std::size_t white_space_length(std::string_view text, bool at_end) {
    static constexpr std::string_view spaces[] = {
        "\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001",
        "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
        "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    for (const std::string_view space : spaces) {
        if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
    }
    return 0;
}

// Runs of ASCII white space go in one step each: a golden file may be mostly padding.
std::string_view trim_white_space(std::string_view text) {
    constexpr std::string_view ascii_spaces = "\t\n\v\f\r ";
    for (;;) {
        text.remove_prefix(std::min(text.find_first_not_of(ascii_spaces), text.size()));
        const std::size_t n = white_space_length(text, false);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    for (;;) {
        text = text.substr(0, text.find_last_not_of(ascii_spaces) + 1);  // npos + 1 is 0
        const std::size_t n = white_space_length(text, true);
        if (n == 0) break;
        text.remove_suffix(n);
    }
    return text;
}

std::string_view describe(ExitCodeError error) {
    switch (error) {
        case ExitCodeError::empty: return "cannot parse integer from empty string";
        case ExitCodeError::invalid_digit: return "invalid digit found in string";
        case ExitCodeError::above_range: return "number too large to fit in target type";
        case ExitCodeError::below_range: return "number too small to fit in target type";
    }
    return "invalid number";
}

// Characters that the shell reads as themselves, so a path made of them needs no quoting.
bool plain_shell_text(std::string_view text) {
    for (const char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' ||
                           c == '+' || c == '-';
        if (!plain) return false;
    }
    return !text.empty();
}

std::vector<std::pair<std::string, std::string>> environment_overrides(
    const std::filesystem::path& home, const std::filesystem::path& tool) {
    const std::string tool_text = forward_slashes(tool);
    return {{"HOME", home.string()},
            {"USERPROFILE", home.string()},
            {"ZPA_HOME", (home / ".zpa").string()},
            {"VASK", tool_text},
            {"LIVE", tool_text + " live"}};
}

std::filesystem::path tool_path() {
    const char* override_path = std::getenv("VASK_BINARY");
    if (override_path != nullptr && platform::is_valid_utf8(override_path)) return override_path;
    return default_tool_path();
}

// "2", "0.5", "1.25": the limit in seconds, as short as it goes.
std::string seconds_text(std::chrono::milliseconds limit) {
    std::string text = std::to_string(limit.count() / 1000);
    if (const auto rest = limit.count() % 1000; rest != 0) {
        std::string fraction = std::to_string(1000 + rest).substr(1);
        text += "." + fraction.substr(0, fraction.find_last_not_of('0') + 1);
    }
    return text;
}

// Under a build system that runs the suite from copies of its files (`bazel run`), update mode
// reads and writes the workspace's own golden files instead.
std::filesystem::path golden_files_dir() {
    if (switch_on(update_variable)) {
        if (const auto workspace = update_workspace()) return *workspace / "tests/golden/vask";
    }
    return golden_dir();
}

std::filesystem::path golden_path(std::string_view case_name, std::string_view suffix) {
    return golden_files_dir() / (std::string(case_name) + std::string(suffix));
}

// "6 (SIGABRT)"
std::string signal_text(int signal) {
    const char* name = ::sigabbrev_np(signal);
    return std::to_string(signal) + (name != nullptr ? " (SIG" + std::string(name) + ")" : "");
}

// Why this run's outcome must not become the expected behaviour: a tool that was stopped,
// crashed, or whose output was cut off says nothing of what the tool does. Empty when it may.
std::optional<std::string> not_recordable(const platform::CapturedOutput& output) {
    if (output.timed_out) return "the tool ran longer than its time limit and was stopped";
    if (const auto signal = output.status.signal()) {
        return "the tool was ended by signal " + signal_text(*signal);
    }
    if (output.output_cut_off()) {
        return "something the tool started kept its output open, so reading was cut off";
    }
    return std::nullopt;
}

// Update mode, for a golden file that disagrees with the run: gives it the content `bytes` and
// says so on the process's standard error, where the user sees it whatever the report and whether
// or not case output is shown; returns true, the check being done. A run that cannot be recorded
// leaves the file as it is, says why in the case output, and returns false: the check goes on.
bool update_golden_file(const std::filesystem::path& path, std::string_view bytes,
                        const platform::CapturedOutput& output, Position where) {
    if (const auto reason = not_recordable(output)) {
        runner::print_err("note: " + path.string() + " was not updated: " + *reason + "\n");
        return false;
    }
    if (const auto error = platform::replace_file(path, bytes)) {
        runner::fail("Failed to write " + path.string() + ": " + error->describe(), where);
    }
    (void)platform::write_all(STDERR_FILENO, "updated " + path.string() + "\n");
    return true;
}

bool holds_exit_code(const std::filesystem::path& path, std::int32_t code) {
    const auto content = platform::read_file(path);
    const auto* text = std::get_if<std::string>(&content);
    if (text == nullptr || !platform::is_valid_utf8(*text)) return false;
    const auto parsed = parse_exit_code(*text);
    return std::holds_alternative<std::int32_t>(parsed) && std::get<std::int32_t>(parsed) == code;
}

bool holds_bytes(const std::filesystem::path& path, std::string_view bytes) {
    const auto content = platform::read_file(path);
    const auto* text = std::get_if<std::string>(&content);
    return text != nullptr && *text == bytes;
}

// What a person needs to judge a mismatch: where the expectation lives, the diff of the two
// outputs when the output differs, and what the tool said on standard error.
void print_mismatch(const std::filesystem::path& path, const platform::CapturedOutput& output,
                    std::optional<std::string_view> expected_stdout = std::nullopt) {
    std::string text = "\ngolden file: " + path.string() + "\n";
    if (const auto signal = output.status.signal()) {
        text += "the tool was ended by signal " + signal_text(*signal) + "\n";
    }
    if (expected_stdout) {
        text += "--- expected (the golden file)\n+++ actual (the tool's standard output)\n";
        text += line_diff(*expected_stdout, output.standard_output);
    }
    text += "the tool's standard error:\n";
    text += visible_text(output.standard_error);
    if (!text.ends_with('\n')) text += '\n';
    runner::print_out(text);
}

}  // namespace

std::filesystem::path golden_dir() { return project_root() / "tests/golden/vask"; }

std::filesystem::path default_tool_path() { return project_root() / "target" / "debug" / "vask"; }

std::string forward_slashes(const std::filesystem::path& path) {
    std::string text = platform::decode_utf8_lossy(path.string());
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

std::string settings_text(std::string_view tool_text) {
    std::string text = R"({"env":{"VASK":")";
    text += tool_text;
    text += R"(","LIVE":")";
    text += tool_text;
    text += R"( live"},"hooks":{}})";
    return text;
}

namespace {

// Each step of setup_home fails at its own line.
[[noreturn]] void fail_setup(const platform::OsError& error, Position where) {
    runner::fail(std::string(error_result_text) + ": " + error.diagnostic(), where);
}

template <typename Value>
Value value_of(std::variant<Value, platform::OsError> result,
               Position where = Position::current()) {
    if (const auto* error = std::get_if<platform::OsError>(&result)) fail_setup(*error, where);
    return std::move(std::get<Value>(result));
}

void done(const std::optional<platform::OsError>& error, Position where = Position::current()) {
    if (error) fail_setup(*error, where);
}

}  // namespace

platform::TempDir setup_home() {
    platform::TempDir home = value_of(platform::TempDir::create());
    const std::filesystem::path settings_dir = home.path() / ".zevidi";
    done(::mkdir(settings_dir.c_str(), 0777) == 0 || errno == EEXIST
             ? std::nullopt
             : std::optional(platform::OsError(errno)));
    done(platform::write_file(settings_dir / "settings.json",
                              settings_text(forward_slashes(default_tool_path()))));
    return home;
}

platform::Command tool_command(const std::filesystem::path& home) {
    const std::filesystem::path tool = tool_path();
    platform::Command command{tool.string(), {}, environment_overrides(home, tool)};
    command.time_limit = tool_time_limit();
    return command;
}

std::string shell_word(std::string_view text) {
    if (plain_shell_text(text)) return std::string(text);
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

platform::Command pipeline_command(std::string_view prefix, std::string_view suffix,
                                   const std::filesystem::path& home) {
    const std::filesystem::path tool = default_tool_path();
    std::string script(prefix);
    script += shell_word(forward_slashes(tool));
    script += suffix;
    platform::Command command{"bash", {"-c", std::move(script)}, environment_overrides(home, tool)};
    command.time_limit = tool_time_limit();
    return command;
}

std::int32_t exit_code_of(const platform::ExitStatus& status) {
    const auto code = status.code();
    return code ? static_cast<std::int32_t>(*code) : -1;
}

std::variant<std::int32_t, ExitCodeError> parse_exit_code(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty()) return ExitCodeError::empty;
    const bool negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    if (text.empty()) return ExitCodeError::invalid_digit;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return ExitCodeError::invalid_digit;
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) return negative ? ExitCodeError::below_range
                                                  : ExitCodeError::above_range;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return ExitCodeError::above_range;
    return static_cast<std::int32_t>(value);
}

std::int32_t golden_exit_code(std::string_view case_name) {
    const std::filesystem::path path = golden_path(case_name, ".exitcode");
    const std::string text = read_golden_file(path);
    if (!platform::is_valid_utf8(text)) {
        runner::fail(read_error(path, "stream did not contain valid UTF-8"));
    }
    const auto parsed = parse_exit_code(text);
    if (const auto* error = std::get_if<ExitCodeError>(&parsed)) {
        runner::fail(std::string(error_result_text) + ": " + std::string(describe(*error)));
    }
    return std::get<std::int32_t>(parsed);
}

std::string golden_stdout(std::string_view case_name) {
    return read_golden_file(golden_path(case_name, ".stdout"));
}

platform::CapturedOutput check_started(RunOutcome outcome, std::string_view start_message,
                                       Position where) {
    if (const auto* error = std::get_if<platform::OsError>(&outcome)) {
        runner::fail(std::string(start_message) + ": " + error->diagnostic(), where);
    }
    auto& output = std::get<platform::CapturedOutput>(outcome);
    if (output.output_cut_off()) {
        runner::print_err("note: the tool exited but something it started kept its output open; "
                          "reading stopped after the grace period\n");
    }
    if (const auto limit = tool_time_limit(); output.timed_out && limit) {
        runner::print_err("note: the tool ran longer than " + seconds_text(*limit) +
                          " s and was stopped\n");
    }
    return std::move(output);
}

void check_exit_code(std::string_view case_name, const platform::CapturedOutput& output,
                     Position where) {
    const std::int32_t actual = exit_code_of(output.status);
    const std::filesystem::path path = golden_path(case_name, ".exitcode");
    if (switch_on(update_variable) && !holds_exit_code(path, actual) &&
        update_golden_file(path, std::to_string(actual) + "\n", output, where)) {
        return;
    }
    const std::int32_t expected = golden_exit_code(case_name);
    if (actual != expected && switch_on(diff_variable)) print_mismatch(path, output);
    runner::assert_equal(actual, expected, "exit code mismatch for " + std::string(case_name),
                         where);
}

void check_stdout(std::string_view case_name, const platform::CapturedOutput& output,
                  Position where) {
    const std::filesystem::path path = golden_path(case_name, ".stdout");
    // A part of the output proves nothing, whatever it holds.
    if (output.standard_output_cut_off) {
        runner::fail("the tool's standard output was cut off after the grace period, so it was "
                     "not compared with " + path.string(), where);
    }
    if (switch_on(update_variable) && !holds_bytes(path, output.standard_output) &&
        update_golden_file(path, output.standard_output, output, where)) {
        return;
    }
    const std::string expected = golden_stdout(case_name);
    if (output.standard_output != expected && switch_on(diff_variable)) {
        print_mismatch(path, output, expected);
    }
    runner::assert_equal_bytes(output.standard_output, expected, std::nullopt, where);
}

void check_marker(std::string_view decoded_stderr, std::string_view marker,
                  std::string_view failure_prefix, Position where) {
    if (decoded_stderr.find(marker) == std::string_view::npos) {
        runner::fail(std::string(failure_prefix) + std::string(decoded_stderr), where);
    }
}

void check_exists(const std::filesystem::path& path, std::string_view condition_text,
                  Position where) {
    struct stat info {};
    runner::assert_that(::stat(path.c_str(), &info) == 0, condition_text, where);
}

// Each case definition fills the next slot with its registry entry; the registry below collects
// the slots. A case is written as GOLDEN_CASE(golden_<name>) { ... } at the start of a line.
template <std::size_t slot>
struct CaseSlot;

namespace {

constexpr std::size_t first_slot = __COUNTER__ + 1;

constexpr std::string_view case_source = __FILE__;
// What stands before a case's name on the line of its definition.
constexpr std::string_view case_opening = "GOLDEN_CASE(";

// The entry of the case `name` defined at `where`: its span is that of the name in the definition.
constexpr runner::RegistryEntry case_entry(std::string_view name, runner::CaseFunction function,
                                           Position where) {
    const std::uint64_t column = where.column + case_opening.size();
    return runner::RegistryEntry{
        .name = name,
        .ignored = false,
        .ignore_message = std::nullopt,
        .source_file = case_source,
        .start_line = where.line,
        .start_column = column,
        .end_line = where.line,
        .end_column = column + name.size(),
        .failure_expectation = {},
        .kind = runner::EntryKind::integration_test,
        .function = function,
    };
}

}  // namespace

#define GOLDEN_CASE(name)                                                                  \
    void name();                                                                           \
    template <>                                                                            \
    struct CaseSlot<__COUNTER__ - first_slot> {                                            \
        static constexpr runner::RegistryEntry entry =                                     \
            case_entry(#name, name, Position::current());                                  \
    };                                                                                     \
    void name()

GOLDEN_CASE(golden_list_empty) {
    const auto home = setup_home();
    const auto output = check_started(run_to_completion(tool_command(home.path()).arg("list")),
                                      "failed to run vask.sh list");
    check_exit_code("list_empty", output);
    check_stdout("list_empty", output);
    const std::string stderr_text = platform::decode_utf8_lossy(output.standard_error);
    check_marker(stderr_text, "No online listeners. Pass --all to include offline.",
                 "list_empty stderr should contain the LIST-05 hint, got: ");
}

GOLDEN_CASE(golden_unknown_cmd) {
    const auto home = setup_home();
    const auto output = check_started(run_to_completion(tool_command(home.path()).arg("foobar")),
                                      "failed to run vask.sh foobar");
    check_exit_code("unknown_cmd", output);
    const std::string stderr_text = platform::decode_utf8_lossy(output.standard_error);
    check_marker(stderr_text, "foobar", "unknown_cmd stderr should mention 'foobar', got: ");
    check_marker(stderr_text, "Usage:", "unknown_cmd stderr should contain 'Usage:', got: ");
}

GOLDEN_CASE(golden_stop_nonexistent) {
    const auto home = setup_home();
    const auto output =
        check_started(run_to_completion(tool_command(home.path()).arg("stop").arg("nosuchid")),
                      "failed to run vask.sh stop nosuchid");
    check_exit_code("stop_nonexistent", output);
    const std::string stderr_text = platform::decode_utf8_lossy(output.standard_error);
    check_marker(stderr_text, "STOPPED:nosuchid",
                 "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

GOLDEN_CASE(golden_cleanup_session_empty) {
    const auto home = setup_home();
    const auto output =
        check_started(run_to_completion(tool_command(home.path()).arg("cleanup-session")),
                      "failed to run vask.sh cleanup-session");
    check_exit_code("cleanup_session_empty", output);
}

GOLDEN_CASE(golden_session_resume_empty) {
    const auto home = setup_home();
    const auto output =
        check_started(run_to_completion(tool_command(home.path()).arg("session-resume")),
                      "failed to run vask.sh session-resume");
    check_exit_code("session_resume_empty", output);
}

GOLDEN_CASE(golden_setup) {
    const auto home = setup_home();
    const auto output =
        check_started(run_to_completion(tool_command(home.path()).arg("setup").arg("testid")),
                      "failed to run vask.sh setup testid");
    check_exit_code("setup", output);
    const std::string stderr_text = platform::decode_utf8_lossy(output.standard_error);
    check_marker(stderr_text, "READY:testid", "setup stderr should contain 'READY:testid', got: ");
    check_exists(home.path() / ".zpa/vaskery/testid/ready",
                 "home.path().join(\".zpa/vaskery/testid/ready\").exists()");
}

GOLDEN_CASE(golden_deliver) {
    const auto home = setup_home();
    check_started(run_to_completion(tool_command(home.path()).arg("setup").arg("recvr")),
                  "setup recvr failed");
    const auto output = check_started(
        run_to_completion(pipeline_command("echo 'hello world' | ", " deliver recvr senderid",
                                           home.path())),
        "deliver failed");
    check_exit_code("deliver", output);
    const std::string stderr_text = platform::decode_utf8_lossy(output.standard_error);
    check_marker(stderr_text, "SENT:recvr", "deliver stderr should contain 'SENT:recvr', got: ");
    // The clean-up run's outcome never judges the case.
    (void)run_to_completion(tool_command(home.path()).arg("stop").arg("recvr"));
}

GOLDEN_CASE(golden_deliver_no_target) {
    const auto home = setup_home();
    const auto output = check_started(
        run_to_completion(pipeline_command("echo 'msg' | ", " deliver nosuchid fromid",
                                           home.path())),
        "deliver_no_target failed");
    check_exit_code("deliver_no_target", output);
    const std::string stderr_text = platform::decode_utf8_lossy(output.standard_error);
    check_marker(stderr_text, "NO_PERCH:nosuchid",
                 "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ");
}

GOLDEN_CASE(golden_stop_all) {
    const auto home = setup_home();
    const auto output =
        check_started(run_to_completion(tool_command(home.path()).arg("stop").arg("--all")),
                      "failed to run vask.sh stop --all");
    check_exit_code("stop_all", output);
}

namespace {

template <std::size_t... slot>
constexpr auto sorted_entries(std::index_sequence<slot...>) {
    std::array<runner::RegistryEntry, sizeof...(slot)> entries{CaseSlot<slot>::entry...};
    std::ranges::sort(entries, {}, &runner::RegistryEntry::name);
    return entries;
}

constexpr auto entries = sorted_entries(std::make_index_sequence<__COUNTER__ - first_slot>());
static_assert(std::ranges::adjacent_find(entries, {}, &runner::RegistryEntry::name) ==
                  entries.end(),
              "two cases share a name");

}  // namespace

// In ascending byte order of name.
const runner::Registry registry = entries;

}  // namespace golden
