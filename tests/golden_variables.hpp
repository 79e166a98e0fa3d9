#pragma once
// The golden workflow's own variables: update mode, the readable diff, the tool's time limit, and
// where update mode may write.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace golden {

inline constexpr const char* update_variable = "GOLDEN_UPDATE";
inline constexpr const char* diff_variable = "GOLDEN_DIFF";
inline constexpr const char* tool_timeout_variable = "GOLDEN_TOOL_TIMEOUT";

// A switch is on for 1, true, yes and on, off for the empty text, 0, false, no and off, in any
// case; anything else is no switch value.
std::optional<bool> parse_switch(std::string_view text);

// Whether the switch variable is set to an on value. Other values stop the run before it starts
// (see workflow_refusal), so they never reach the cases.
bool switch_on(const char* variable);

// GOLDEN_TOOL_TIMEOUT: seconds as a positive decimal number, whole or with a fraction.
std::optional<std::chrono::milliseconds> parse_tool_timeout(std::string_view text);
std::optional<std::chrono::milliseconds> tool_time_limit();

// The workspace whose golden files update mode writes when a build system runs the suite from a
// copy of its files (`bazel run` names it in BUILD_WORKSPACE_DIRECTORY); empty otherwise.
std::optional<std::filesystem::path> update_workspace();

// The error line's text when a variable cannot be read, or when update mode would write into a
// test engine's sandbox, whose files are thrown away; empty when the run may start.
std::optional<std::string> workflow_refusal();

}  // namespace golden
