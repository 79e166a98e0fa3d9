/*
 * Turns a profile and the run's settings into paths and a command, runs it, and sorts the outcome.
 * The steps follow one another: `tool_command` builds the command, `run_tool` gives an outcome for
 * it, and `check_started` turns that into captured output or a failure. The settings are asked
 * anew in each call, and nothing is kept here between runs.
 */
#include "snapshot/tool/tool_run.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "golden/platform/utf8.hpp"
#include "golden/runner/capture.hpp"
#include "golden/runner/failure.hpp"
#include "snapshot/settings/golden_settings.hpp"
#include "snapshot/tool/shell_word.hpp"

namespace golden {
namespace {

// What stands at a program's path, for a program that could not start.
std::string program_state(const std::string& program) {
    // A name without a slash is searched for on PATH, while stat would look for it in the current
    // directory and mislead.
    if (program.find('/') == std::string::npos) return "it is looked up on PATH";
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0) {
        return "it does not exist (" + platform::OsError(errno).describe() + ")";
    }
    // Sorted out before the access check, because directories commonly carry the execute
    // permission, which for them means search.
    if (S_ISDIR(info.st_mode)) return "it is a directory";
    if (::access(program.c_str(), X_OK) != 0) return "it exists but is not executable";
    return "it exists and is executable";
}

}  // namespace

std::filesystem::path golden_dir(const ToolProfile& profile) {
    return settings().project_root / profile.golden_directory;
}

std::filesystem::path golden_files_dir(const ToolProfile& profile) {
    // Both are needed: with a workspace set but update mode off, the files are still read below
    // the project root.
    if (settings().update && settings().update_workspace) {
        return *settings().update_workspace / profile.golden_directory;
    }
    return golden_dir(profile);
}

std::filesystem::path cases_dir(const ToolProfile& profile) {
    return golden_files_dir(profile) / "cases";
}

std::filesystem::path default_program(const ToolProfile& profile) {
    return settings().project_root / profile.default_program;
}

std::filesystem::path program(const ToolProfile& profile) {
    return settings().tool_override.value_or(default_program(profile));
}

std::string forward_slashes(const std::filesystem::path& path) {
    // Bytes that are no UTF-8 are replaced here, so the text may no longer name the same file.
    std::string text = platform::decode_utf8_lossy(path.string());
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

platform::Command tool_command(const ToolProfile& profile, const std::filesystem::path& home) {
    const std::filesystem::path tool = program(profile);
    platform::Command command{tool.string(), {}, profile.environment(home, tool)};
    command.time_limit = settings().tool_time_limit;
    return command;
}

RunOutcome run_tool(const platform::Command& command,
                    const std::optional<std::filesystem::path>& input_file) {
    // `input_file` serves only this line; what the tool really reads has to be set in `command`
    // already.
    if (settings().diff) runner::print_err("ran: " + shell_line(command, input_file) + "\n");
    RunOutcome outcome = platform::run_to_completion(command);
    if (std::holds_alternative<platform::OsError>(outcome) && settings().diff) {
        runner::print_err("note: " + command.program + " could not start: " +
                          program_state(command.program) + "\n");
    }
    return outcome;
}

platform::CapturedOutput check_started(RunOutcome outcome, std::string_view start_message,
                                       runner::SourcePosition where) {
    if (const auto* error = std::get_if<platform::OsError>(&outcome)) {
        // The outcome holds no output in this branch, so the code below relies on `fail` not
        // returning.
        runner::fail(std::string(start_message) + ": " + error->diagnostic(), where);
    }
    auto& output = std::get<platform::CapturedOutput>(outcome);
    if (output.output_cut_off()) {
        runner::print_err("note: the tool exited but something it started kept its output open; "
                          "reading stopped after the grace period\n");
    }
    if (const auto limit = settings().tool_time_limit; output.timed_out && limit) {
        runner::print_err("note: the tool ran longer than " + seconds_text(*limit) +
                          " s and was stopped\n");
    }
    return std::move(output);
}

std::int32_t exit_code_of(const platform::ExitStatus& status) {
    const auto code = status.code();
    // -1 cannot be mistaken for a real code, which on POSIX lies in 0 to 255.
    return code ? static_cast<std::int32_t>(*code) : -1;
}

std::string signal_text(int signal) {
    // A signal without a known abbreviation gives the bare number.
    const auto name = platform::signal_abbreviation(signal);
    return std::to_string(signal) + (name ? " (SIG" + std::string(*name) + ")" : "");
}

}  // namespace golden
