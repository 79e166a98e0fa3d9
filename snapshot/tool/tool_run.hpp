#pragma once
// Running the profile's tool in a home: where it lies, the command, the run itself with what
// GOLDEN_DIFF tells of it, and how its end reads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "golden/platform/process.hpp"
#include "golden/runner/source_position.hpp"
#include "snapshot/tool/tool_profile.hpp"

namespace golden {

// Below the project root of the run's settings.
std::filesystem::path golden_dir(const ToolProfile& profile);
// Where update mode reads and writes the golden files: the golden directory, or the workspace's
// under a build system that runs the suite from copies of its files.
std::filesystem::path golden_files_dir(const ToolProfile& profile);
// Where the cases described as data lie.
std::filesystem::path cases_dir(const ToolProfile& profile);
std::filesystem::path default_program(const ToolProfile& profile);
// The settings' override, or the default path.
std::filesystem::path program(const ToolProfile& profile);

// The path as text with forward slashes, as the tool's variables carry it.
std::string forward_slashes(const std::filesystem::path& path);

// The program run in `home` with the profile's variables and the run's time limit.
platform::Command tool_command(const ToolProfile& profile, const std::filesystem::path& home);

using RunOutcome = std::variant<platform::CapturedOutput, platform::OsError>;
// Runs the command; with GOLDEN_DIFF on, first writes into the case output the run as a line for
// a shell (its standard input read from `input_file`, when it has one), and, when the command
// cannot start, what stands at the program's path.
RunOutcome run_tool(const platform::Command& command,
                    const std::optional<std::filesystem::path>& input_file = {});

// The run's output, or a failure at `where` with `start_message` when it could not start. Notes
// in the case output a cut-off output and a time limit that ended the run.
platform::CapturedOutput check_started(RunOutcome outcome, std::string_view start_message,
                                       runner::SourcePosition where = runner::SourcePosition::current());

// The exit code, or -1 when a signal ended the tool.
std::int32_t exit_code_of(const platform::ExitStatus& status);
// "6 (SIGABRT)"
std::string signal_text(int signal);

}  // namespace golden
