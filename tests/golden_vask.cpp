// The golden suite of the vask tool: nine cases, each running the tool in a private home and
// comparing what it does with golden files and marker texts.

#include "tests/golden_vask.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "golden/platform/file.hpp"
#include "golden/platform/utf8.hpp"
#include "golden/runner/assertions.hpp"
#include "golden/runner/capture.hpp"
#include "golden/runner/failure.hpp"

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

platform::TempDir setup_home(Position where) {
    const auto fail_with = [where](const platform::OsError& error) {
        runner::fail(std::string(error_result_text) + ": " + error.diagnostic(), where);
    };
    auto created = platform::TempDir::create();
    if (auto* error = std::get_if<platform::OsError>(&created)) fail_with(*error);
    platform::TempDir home = std::move(std::get<platform::TempDir>(created));
    const std::filesystem::path settings_dir = home.path() / ".zevidi";
    if (::mkdir(settings_dir.c_str(), 0777) != 0 && errno != EEXIST) {
        fail_with(platform::OsError(errno));
    }
    const std::filesystem::path settings = settings_dir / "settings.json";
    const auto written =
        platform::write_file(settings, settings_text(forward_slashes(default_tool_path())));
    if (written) fail_with(*written);
    return home;
}

platform::Command tool_command(const std::filesystem::path& home) {
    const std::filesystem::path tool = tool_path();
    return platform::Command{tool.string(), {}, environment_overrides(home, tool)};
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
    return platform::Command{"bash", {"-c", std::move(script)}, environment_overrides(home, tool)};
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
    const std::filesystem::path path = golden_dir() / (std::string(case_name) + ".exitcode");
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
    return read_golden_file(golden_dir() / (std::string(case_name) + ".stdout"));
}

platform::CapturedOutput check_started(RunOutcome outcome, std::string_view start_message,
                                       Position where) {
    if (const auto* error = std::get_if<platform::OsError>(&outcome)) {
        runner::fail(std::string(start_message) + ": " + error->diagnostic(), where);
    }
    auto& output = std::get<platform::CapturedOutput>(outcome);
    if (output.output_left_open) {
        runner::print_err("note: the tool exited but something it started kept its output open; "
                          "reading stopped after the grace period\n");
    }
    return std::move(output);
}

void check_exit_code(std::string_view case_name, const platform::CapturedOutput& output,
                     Position where) {
    const std::int32_t actual = exit_code_of(output.status);
    runner::assert_equal(actual, golden_exit_code(case_name),
                         "exit code mismatch for " + std::string(case_name), where);
}

void check_stdout(std::string_view case_name, const platform::CapturedOutput& output,
                  Position where) {
    runner::assert_equal_bytes(output.standard_output, golden_stdout(case_name), std::nullopt,
                               where);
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

// The nine cases, in the order of their definitions below: list_empty, unknown_cmd,
// stop_nonexistent, cleanup_session_empty, session_resume_empty, setup, deliver,
// deliver_no_target, stop_all.

void golden_list_empty() {
    const auto home = setup_home();
    const auto output = check_started(run_to_completion(tool_command(home.path()).arg("list")),
                                      "failed to run vask.sh list");
    check_exit_code("list_empty", output);
    check_stdout("list_empty", output);
    const std::string stderr_text = platform::decode_utf8_lossy(output.standard_error);
    check_marker(stderr_text, "No online listeners. Pass --all to include offline.",
                 "list_empty stderr should contain the LIST-05 hint, got: ");
}

void golden_unknown_cmd() {
    const auto home = setup_home();
    const auto output = check_started(run_to_completion(tool_command(home.path()).arg("foobar")),
                                      "failed to run vask.sh foobar");
    check_exit_code("unknown_cmd", output);
    const std::string stderr_text = platform::decode_utf8_lossy(output.standard_error);
    check_marker(stderr_text, "foobar", "unknown_cmd stderr should mention 'foobar', got: ");
    check_marker(stderr_text, "Usage:", "unknown_cmd stderr should contain 'Usage:', got: ");
}

void golden_stop_nonexistent() {
    const auto home = setup_home();
    const auto output =
        check_started(run_to_completion(tool_command(home.path()).arg("stop").arg("nosuchid")),
                      "failed to run vask.sh stop nosuchid");
    check_exit_code("stop_nonexistent", output);
    const std::string stderr_text = platform::decode_utf8_lossy(output.standard_error);
    check_marker(stderr_text, "STOPPED:nosuchid",
                 "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

void golden_cleanup_session_empty() {
    const auto home = setup_home();
    const auto output =
        check_started(run_to_completion(tool_command(home.path()).arg("cleanup-session")),
                      "failed to run vask.sh cleanup-session");
    check_exit_code("cleanup_session_empty", output);
}

void golden_session_resume_empty() {
    const auto home = setup_home();
    const auto output =
        check_started(run_to_completion(tool_command(home.path()).arg("session-resume")),
                      "failed to run vask.sh session-resume");
    check_exit_code("session_resume_empty", output);
}

void golden_setup() {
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

void golden_deliver() {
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

void golden_deliver_no_target() {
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

void golden_stop_all() {
    const auto home = setup_home();
    const auto output =
        check_started(run_to_completion(tool_command(home.path()).arg("stop").arg("--all")),
                      "failed to run vask.sh stop --all");
    check_exit_code("stop_all", output);
}

namespace {

constexpr std::string_view case_source = __FILE__;

// An entry for the case whose name starts at `line`:`column` of its definition above.
constexpr runner::RegistryEntry entry(std::string_view name, std::uint64_t line,
                                      std::uint64_t column, runner::CaseFunction function) {
    return runner::RegistryEntry{
        .name = name,
        .ignored = false,
        .ignore_message = std::nullopt,
        .source_file = case_source,
        .start_line = line,
        .start_column = column,
        .end_line = line,
        .end_column = column + name.size(),
        .failure_expectation = {},
        .kind = runner::EntryKind::integration_test,
        .function = function,
    };
}

}  // namespace

// In ascending byte order of name; the positions are checked against this file by a unit test.
const runner::RegistryEntry registry[9] = {
    entry("golden_cleanup_session_empty", 290, 6, golden_cleanup_session_empty),
    entry("golden_deliver", 318, 6, golden_deliver),
    entry("golden_deliver_no_target", 333, 6, golden_deliver_no_target),
    entry("golden_list_empty", 258, 6, golden_list_empty),
    entry("golden_session_resume_empty", 298, 6, golden_session_resume_empty),
    entry("golden_setup", 306, 6, golden_setup),
    entry("golden_stop_all", 345, 6, golden_stop_all),
    entry("golden_stop_nonexistent", 279, 6, golden_stop_nonexistent),
    entry("golden_unknown_cmd", 269, 6, golden_unknown_cmd),
};

}  // namespace golden
