// The golden suite of the vask tool: nine cases, each running the tool in a private home and
// comparing what it does with golden files and marker texts.

#include "tests/golden_vask.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <utility>

#include "golden/platform/file.hpp"
#include "golden/platform/temp_dir.hpp"
#include "golden/platform/utf8.hpp"
#include "golden/runner/assertions.hpp"
#include "golden/runner/capture.hpp"
#include "golden/runner/failure.hpp"
#include "snapshot/compare/exit_code_text.hpp"
#include "snapshot/store/golden_files.hpp"
#include "snapshot/store/update_policy.hpp"
#include "snapshot/tool/golden_mismatch.hpp"
#include "snapshot/tool/shell_word.hpp"
#include "tests/golden_case.hpp"

namespace golden {
namespace {

// The text of a failed result that was used as if it had succeeded.
constexpr std::string_view error_result_text = "called `value()` on an error result";

// Reads the file whole. A read failure is raised at `where`; callers that pass no position have
// the failure reported at their own line.
std::string read_golden_file(const std::filesystem::path& path,
                             Position where = Position::current()) {
    auto content = platform::read_regular_file(path);
    if (auto* error = std::get_if<platform::ReadError>(&content)) {
        // runner::fail does not return, so past this branch the variant is known to hold the
        // string.
        runner::fail(read_error(path, error->describe()), where);
    }
    // The string is a part of `content`, which a plain return would copy, hence the explicit move.
    return std::move(std::get<std::string>(content));
}

// Both HOME and USERPROFILE point at the private home, so a tool that looks up either one stays
// inside it. With home /tmp/.tmpAbCdEf, ZPA_HOME becomes /tmp/.tmpAbCdEf/.zpa, the directory
// golden_setup looks into afterwards. The order of the five pairs is pinned by the ToolCommand
// test.
EnvironmentOverrides environment_overrides(const std::filesystem::path& home,
                                           const std::filesystem::path& tool) {
    const std::string tool_text = forward_slashes(tool);
    return {{"HOME", home.string()},
            {"USERPROFILE", home.string()},
            {"ZPA_HOME", (home / ".zpa").string()},
            {"VASK", tool_text},
            {"LIVE", tool_text + " live"}};
}

// Under a build system that runs the suite from copies of its files (`bazel run`), update mode
// reads and writes the workspace's own golden files instead.
std::filesystem::path golden_path(std::string_view case_name, std::string_view suffix) {
    // Name and suffix are joined as strings first, so that they form one path component:
    // "list_empty" and ".stdout" give list_empty.stdout in the golden directory.
    return golden_files_dir(vask()) / (std::string(case_name) + std::string(suffix));
}

}  // namespace

// Holds either the settings or the text of a refusal. main calls this before anything else and
// ends with status 101 on a refusal, so the cases can use settings() without checking again.
const std::variant<Settings, std::string>& suite_settings() {
    return startup_settings({GOLDEN_PROJECT_ROOT, "VASK_BINARY", "//:golden_vask"});
}

// Built at the first call and shared by all later ones. The two functions are only stored here,
// not called: setup_home itself comes back to vask() through default_tool_path, which must not
// happen while the profile is still being initialised.
const ToolProfile& vask() {
    // Never destroyed: cases that a run abandoned may still run the tool while the process exits.
    static const auto* const profile = new ToolProfile{
        "vask", "target/debug/vask", "tests/golden/vask", environment_overrides, setup_home};
    return *profile;
}

// The argument selects the engine's overload, so this is not a call to itself. golden_path goes
// through golden_files_dir instead, because update mode may use another directory.
std::filesystem::path golden_dir() { return golden::golden_dir(vask()); }

std::filesystem::path default_tool_path() { return default_program(vask()); }

// Pastes tool_text in twice as it stands, without JSON escaping, so it must already be fit for a
// JSON string; setup_home passes the path with forward slashes. The fixed parts come to 45
// characters, so a 7-character path gives 2 * 7 + 45 = 59.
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
    // The prefix is the same one golden_exit_code uses for a file that does not parse, so both
    // kinds of failure read alike.
    runner::fail(std::string(error_result_text) + ": " + error.diagnostic(), where);
}

// Unwraps the result of a setup step that yields a value, or raises its error at the caller's
// line. Since fail_setup does not return, std::get is reached only when the value is there.
template <typename Value>
Value value_of(std::variant<Value, platform::OsError> result,
               Position where = Position::current()) {
    if (const auto* error = std::get_if<platform::OsError>(&result)) fail_setup(*error, where);
    return std::move(std::get<Value>(result));
}

// The counterpart of value_of for steps that yield nothing: an empty optional means success.
void done(const std::optional<platform::OsError>& error, Position where = Position::current()) {
    if (error) fail_setup(*error, where);
}

// Where the home was to be made, and which variable chose that place.
void note_home_place(const platform::OsError& error) {
    // The place is worked out again for the note. A null `variable` means that no environment
    // variable named the directory and the default was taken.
    const auto place = platform::choose_system_temp_dir();
    runner::print_err("note: the home could not be made in " + place.path.string() + " (" +
                      (place.variable != nullptr ? "named by " + std::string(place.variable)
                                                 : std::string("the default; TEST_TMPDIR and "
                                                               "TMPDIR are unset or empty")) +
                      "): " + error.describe() + "\n");
}

// Hands the result on unchanged and only adds a note on the way, when the creation failed and the
// diff setting is on. It has to wrap the call inside value_of, because value_of raises the failure
// and nothing after it would run.
std::variant<platform::TempDir, platform::OsError> noted(
    std::variant<platform::TempDir, platform::OsError> made) {
    if (const auto* error = std::get_if<platform::OsError>(&made); error && settings().diff) {
        note_home_place(*error);
    }
    return made;
}

}  // namespace

// Makes a fresh private home that holds only .zevidi/settings.json. `home` owns the directory from
// the first statement on, so a later step that fails removes it again while the failure unwinds.
CaseHome setup_home() {
    CaseHome home(value_of(noted(platform::TempDir::create())));
    const std::filesystem::path settings_dir = home.path() / ".zevidi";
    // A directory that already exists counts as success. For other failures errno is taken
    // straight after mkdir, before another call can overwrite it.
    done(::mkdir(settings_dir.c_str(), 0777) == 0 || errno == EEXIST
             ? std::nullopt
             : std::optional(platform::OsError(errno)));
    // The same string is written to disk and then recorded in the home, which keeps the record
    // equal to the file. It is moved from only in the last use, so the write must come first.
    std::string settings = settings_text(forward_slashes(default_tool_path()));
    done(platform::write_file(settings_dir / "settings.json", settings));
    home.record_contents({{".zevidi/settings.json", std::move(settings)}});
    return home;
}

// The returned command has the program and the environment set but no arguments; each case appends
// its own with arg().
platform::Command tool_command(const std::filesystem::path& home) {
    return golden::tool_command(vask(), home);
}

// Builds a bash script around the tool. Prefix and suffix are shell text and go in raw, so the
// suffix must bring its own leading space; only the tool's path is quoted. "echo 'msg' | " and "
// deliver a b" give echo 'msg' | /path/vask deliver a b. Without pipefail a pipeline's status is
// that of its last command, so the exit code seen here is the tool's and not echo's.
platform::Command pipeline_command(std::string_view prefix, std::string_view suffix,
                                   const std::filesystem::path& home) {
    const std::filesystem::path tool = default_tool_path();
    std::string script(prefix);
    script += shell_word(forward_slashes(tool));
    script += suffix;
    platform::Command command{"bash", {"-c", std::move(script)}, environment_overrides(home, tool)};
    // This command is put together by hand instead of through tool_command, so the time limit has
    // to be set here, like the environment above.
    command.time_limit = settings().tool_time_limit;
    return command;
}

// Turns the golden file into a number in three steps, each with its own failure: reading, the
// UTF-8 check, parsing. The UTF-8 check comes before parsing so that stray bytes are reported as a
// read error of that path and not as a bad number.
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

// Returns the raw bytes without a UTF-8 check, unlike golden_exit_code, because output is compared
// byte for byte.
std::string golden_stdout(std::string_view case_name) {
    return read_golden_file(golden_path(case_name, ".stdout"));
}

namespace {

// Writes `bytes` when update mode takes the run's outcome; true when the check is done.
bool updated(const std::filesystem::path& path, const std::function<bool()>& matches,
             std::string_view bytes, const platform::CapturedOutput& output, Position where) {
    // `matches` is handed over uncalled, which leaves it to decide_update whether the golden file
    // is looked at.
    const UpdateDecision decision = decide_update(matches, output);
    switch (decision.action) {
        // Nothing is written, yet the check counts as done and the caller skips its comparison.
        case UpdateDecision::Action::keep:
            return true;
        case UpdateDecision::Action::write:
            write_golden_file(path, bytes, where);
            return true;
        // False sends the caller on to the ordinary comparison, so a refused update can still fail
        // the case against the golden file as it stands.
        case UpdateDecision::Action::refuse:
            note_not_updated(path, decision.reason);
            return false;
        case UpdateDecision::Action::compare:
            break;
    }
    return false;
}

}  // namespace

// Lets update mode settle the outcome first and compares only when it did not. A tool ended by a
// signal has no exit code and counts as -1.
void check_exit_code(std::string_view case_name, const platform::CapturedOutput& output,
                     Position where) {
    const std::int32_t actual = exit_code_of(output.status);
    const std::filesystem::path path = golden_path(case_name, ".exitcode");
    // This is the form the golden file is written in: the decimal code and a newline, so 3 becomes
    // "3\n".
    const std::string actual_text = std::to_string(actual) + "\n";
    if (updated(path, [&] { return holds_exit_code(path, actual); }, actual_text, output, where)) {
        return;
    }
    const std::int32_t expected = golden_exit_code(case_name);
    if (actual == expected) return;
    // The mismatch has to be printed before the assertion, which raises the failure and leaves the
    // function. The same order holds in check_stdout.
    if (settings().diff) print_mismatch(path, output);
    // The values are known to differ here, so this call serves to raise the failure. Both texts
    // carry the newline, to show the golden file's form on either side.
    runner::assert_equal(
        actual, expected, "exit code mismatch for " + std::string(case_name),
        {runner::Mismatch::of("exit code", path.string(), std::to_string(expected) + "\n", actual_text)},
        where);
}

void check_stdout(std::string_view case_name, const platform::CapturedOutput& output,
                  Position where) {
    const std::filesystem::path path = golden_path(case_name, ".stdout");
    // A part of the output proves nothing, whatever it holds.
    if (output.standard_output_cut_off) {
        // This comes ahead of update mode as well, so an output that was cut off is not written
        // over a golden file.
        runner::fail("the tool's standard output was cut off after the grace period, so it was "
                     "not compared with " + path.string(), where);
    }
    if (updated(path, [&] { return holds_bytes(path, output.standard_output); },
                output.standard_output, output, where)) {
        return;
    }
    const std::string expected = golden_stdout(case_name);
    // The comparison is exact: line ends and trailing newlines count.
    if (output.standard_output == expected) return;
    if (settings().diff) print_mismatch(path, output, expected);
    runner::assert_equal_bytes(
        output.standard_output, expected, std::nullopt,
        {runner::Mismatch::of("stdout", path.string(), expected, output.standard_output)}, where);
}

// The result views either output.standard_error or decoded_, so `output` must outlive this object,
// and a copy would point into another object's buffer. decoded_ is declared before text_ because
// members are initialised in that order and the buffer must exist when the view is made.
StderrText::StderrText(const platform::CapturedOutput& output)
    : text_(platform::well_formed_utf8(output.standard_error, decoded_)) {}

// Looks for the marker anywhere in the text, with case mattering: "usage: x" does not satisfy
// "Usage:". On failure the message is the prefix followed by the whole text, which is why the
// prefixes end in "got: ".
void check_marker(std::string_view decoded_stderr, std::string_view marker,
                  std::string_view failure_prefix, Position where) {
    if (decoded_stderr.find(marker) == std::string_view::npos) {
        // The tool's standard error may be very long: the message is made once, at its size.
        std::string message;
        message.reserve(failure_prefix.size() + decoded_stderr.size());
        message.append(failure_prefix).append(decoded_stderr);
        runner::fail(std::move(message), where);
    }
}

// stat follows symbolic links, so a link whose target is gone fails the check, as does any other
// stat error. The failure shows condition_text as the condition that did not hold.
void check_exists(const std::filesystem::path& path, std::string_view condition_text,
                  Position where) {
    struct stat info {};
    runner::assert_that(::stat(path.c_str(), &info) == 0, condition_text, where);
}

// `home` is a named local here and in the other cases because the directory is removed when it
// goes out of scope; the command holds only its path.
GOLDEN_CASE(golden_list_empty) {
    const auto home = setup_home();
    // check_started fails the case only when the tool could not be run. A non-zero exit code
    // passes through and is judged by check_exit_code.
    const auto output = check_started(run_tool(tool_command(home.path()).arg("list")),
                                      "failed to run vask.sh list");
    check_exit_code("list_empty", output);
    check_stdout("list_empty", output);
    const StderrText stderr_text(output);
    check_marker(stderr_text, "No online listeners. Pass --all to include offline.",
                 "list_empty stderr should contain the LIST-05 hint, got: ");
}

// Two separate markers, so that a failure tells whether the unknown name or the usage text is
// absent.
GOLDEN_CASE(golden_unknown_cmd) {
    const auto home = setup_home();
    const auto output = check_started(run_tool(tool_command(home.path()).arg("foobar")),
                                      "failed to run vask.sh foobar");
    check_exit_code("unknown_cmd", output);
    const StderrText stderr_text(output);
    check_marker(stderr_text, "foobar", "unknown_cmd stderr should mention 'foobar', got: ");
    check_marker(stderr_text, "Usage:", "unknown_cmd stderr should contain 'Usage:', got: ");
}

// The id was not set up in this home, yet the tool is expected to report it as stopped.
GOLDEN_CASE(golden_stop_nonexistent) {
    const auto home = setup_home();
    const auto output =
        check_started(run_tool(tool_command(home.path()).arg("stop").arg("nosuchid")),
                      "failed to run vask.sh stop nosuchid");
    check_exit_code("stop_nonexistent", output);
    const StderrText stderr_text(output);
    check_marker(stderr_text, "STOPPED:nosuchid",
                 "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

// Only the exit code is judged; what the tool prints is not looked at.
GOLDEN_CASE(golden_cleanup_session_empty) {
    const auto home = setup_home();
    const auto output =
        check_started(run_tool(tool_command(home.path()).arg("cleanup-session")),
                      "failed to run vask.sh cleanup-session");
    check_exit_code("cleanup_session_empty", output);
}

GOLDEN_CASE(golden_session_resume_empty) {
    const auto home = setup_home();
    const auto output =
        check_started(run_tool(tool_command(home.path()).arg("session-resume")),
                      "failed to run vask.sh session-resume");
    check_exit_code("session_resume_empty", output);
}

// Checks both what the tool says and what it leaves on disk.
GOLDEN_CASE(golden_setup) {
    const auto home = setup_home();
    const auto output =
        check_started(run_tool(tool_command(home.path()).arg("setup").arg("testid")),
                      "failed to run vask.sh setup testid");
    check_exit_code("setup", output);
    const StderrText stderr_text(output);
    check_marker(stderr_text, "READY:testid", "setup stderr should contain 'READY:testid', got: ");
    // The path lies below the ZPA_HOME that environment_overrides sets. A new home has no .zpa, so
    // the file must come from this run.
    check_exists(home.path() / ".zpa/vaskery/testid/ready",
                 "home.path().join(\".zpa/vaskery/testid/ready\").exists()");
}

// All three runs share one home, so that the delivery finds the recipient the first run set up.
GOLDEN_CASE(golden_deliver) {
    const auto home = setup_home();
    // Only the start of this run is checked. If the setup itself goes wrong, that shows in the
    // delivery's exit code or marker.
    check_started(run_tool(tool_command(home.path()).arg("setup").arg("recvr")),
                  "setup recvr failed");
    // The message reaches the tool on its standard input, hence the pipeline instead of a plain
    // command.
    const auto output = check_started(
        run_tool(pipeline_command("echo 'hello world' | ", " deliver recvr senderid",
                                  home.path())),
        "deliver failed");
    check_exit_code("deliver", output);
    const StderrText stderr_text(output);
    check_marker(stderr_text, "SENT:recvr", "deliver stderr should contain 'SENT:recvr', got: ");
    // The clean-up run's outcome never judges the case.
    (void)run_tool(tool_command(home.path()).arg("stop").arg("recvr"));
}

// The counterpart of golden_deliver without the setup run: the recipient is unknown in this home,
// and the tool must say so by its id.
GOLDEN_CASE(golden_deliver_no_target) {
    const auto home = setup_home();
    const auto output = check_started(
        run_tool(pipeline_command("echo 'msg' | ", " deliver nosuchid fromid", home.path())),
        "deliver_no_target failed");
    check_exit_code("deliver_no_target", output);
    const StderrText stderr_text(output);
    check_marker(stderr_text, "NO_PERCH:nosuchid",
                 "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ");
}

// Runs in a home where nothing was set up, and judges the exit code alone.
GOLDEN_CASE(golden_stop_all) {
    const auto home = setup_home();
    const auto output =
        check_started(run_tool(tool_command(home.path()).arg("stop").arg("--all")),
                      "failed to run vask.sh stop --all");
    check_exit_code("stop_all", output);
}

// In ascending byte order of name.
const runner::Registry registry = collected_cases<__COUNTER__ - first_slot>();

}  // namespace golden
