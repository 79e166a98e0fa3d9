#pragma once
// The golden suite's registry and the shared operations its cases are built from.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "golden/platform/process.hpp"
#include "golden/runner/source_position.hpp"
#include "golden/runner/registry.hpp"
#include "tests/case_home.hpp"
#include "tests/exit_code_text.hpp"
#include "tests/shell_word.hpp"

namespace golden {

using Position = runner::SourcePosition;

// Fixture paths, all derived from the project root.
std::filesystem::path golden_dir();
// Where the data cases lie: below the golden directory, or below the workspace's under a build
// system that runs the suite from copies (update mode writes there).
std::filesystem::path cases_dir();
std::filesystem::path default_tool_path();
std::string forward_slashes(const std::filesystem::path& path);
std::string settings_text(std::string_view tool_text);
CaseHome setup_home();

// Invocation of the tool under test.
platform::Command tool_command(const std::filesystem::path& home);
platform::Command pipeline_command(std::string_view prefix, std::string_view suffix,
                                   const std::filesystem::path& home);
using RunOutcome = std::variant<platform::CapturedOutput, platform::OsError>;
// Runs the command; with GOLDEN_DIFF on, first writes into the case output the run as a line for
// a shell (its standard input read from `input_file`, when it has one), and, when the command
// cannot start, what stands at the program's path.
RunOutcome run_tool(const platform::Command& command,
                    const std::optional<std::filesystem::path>& input_file = {});
std::int32_t exit_code_of(const platform::ExitStatus& status);

// Golden files.
std::string read_error(const std::filesystem::path& path, std::string_view description);
std::int32_t golden_exit_code(std::string_view case_name);
std::string golden_stdout(std::string_view case_name);

// The tool's standard error as text for the marker checks: read where it lies when it is
// well-formed UTF-8 (it may be very long), decoded with replacement characters otherwise.
class StderrText {
public:
    explicit StderrText(const platform::CapturedOutput& output);
    StderrText(const StderrText&) = delete;
    StderrText& operator=(const StderrText&) = delete;
    operator std::string_view() const { return text_; }

private:
    std::string decoded_;
    std::string_view text_;
};

// The checks; each raises its failure at the caller's position.
platform::CapturedOutput check_started(RunOutcome outcome, std::string_view start_message,
                                       Position where = Position::current());
void check_exit_code(std::string_view case_name, const platform::CapturedOutput& output,
                     Position where = Position::current());
void check_stdout(std::string_view case_name, const platform::CapturedOutput& output,
                  Position where = Position::current());
void check_marker(std::string_view decoded_stderr, std::string_view marker,
                  std::string_view failure_prefix,
                  Position where = Position::current());
void check_exists(const std::filesystem::path& path, std::string_view condition_text,
                  Position where = Position::current());

// Every case defined in the suite's source, in ascending byte order of name.
extern const runner::Registry registry;

}  // namespace golden
