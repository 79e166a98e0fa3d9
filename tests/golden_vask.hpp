#pragma once
// The golden suite's registry and the shared operations its cases are built from.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "golden/platform/process.hpp"
#include "golden/runner/registry.hpp"
#include "golden/runner/source_position.hpp"
#include "snapshot/settings/golden_settings.hpp"
#include "snapshot/tool/tool_profile.hpp"
#include "snapshot/tool/tool_run.hpp"

namespace golden {

using Position = runner::SourcePosition;

// The suite's settings, read from the environment at the first call (main makes it).
const std::variant<Settings, std::string>& suite_settings();

// The tool under test as the engine sees it: vask, its five variables, the settings file every
// home holds, its golden directory.
const ToolProfile& vask();

// Fixture paths, all derived from the project root.
std::filesystem::path golden_dir();
std::filesystem::path default_tool_path();
std::string settings_text(std::string_view tool_text);
CaseHome setup_home();

// Invocation of the tool under test.
platform::Command tool_command(const std::filesystem::path& home);
platform::Command pipeline_command(std::string_view prefix, std::string_view suffix,
                                   const std::filesystem::path& home);

// Golden files.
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
