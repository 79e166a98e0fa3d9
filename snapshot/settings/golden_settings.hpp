#pragma once
// The engine's settings: where the project lies, which program runs, update mode, the readable
// diff and the tool's time limit. Read once, at start-up, from the environment.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace golden {

inline constexpr const char* update_variable = "GOLDEN_UPDATE";
inline constexpr const char* diff_variable = "GOLDEN_DIFF";
inline constexpr const char* keep_home_variable = "GOLDEN_KEEP_HOME";
inline constexpr const char* tool_timeout_variable = "GOLDEN_TOOL_TIMEOUT";
inline constexpr const char* project_root_variable = "GOLDEN_PROJECT_ROOT";

struct Settings {
    // GOLDEN_PROJECT_ROOT from the environment, else the build's: a path, where a relative one is
    // taken from the working directory at start-up (a test engine's runfiles tree).
    std::filesystem::path project_root;
    std::optional<std::filesystem::path> tool_override;  // the suite's tool variable
    bool update = false;
    bool diff = false;
    bool keep_home = false;  // a failing case's home stays for a look
    std::optional<std::chrono::milliseconds> tool_time_limit;
    // The workspace whose golden files update mode writes when a build system runs the suite from
    // a copy of its files (`bazel run` names it in BUILD_WORKSPACE_DIRECTORY).
    std::optional<std::filesystem::path> update_workspace;
    // The variables set at start-up that instruct the runner: a data case's tool does not get
    // them, so that a case runs alike under any of them.
    std::vector<std::string> runner_variables;
};

// Whether the variable instructs the runner (every GOLDEN_ name, the suite's tool variable, a
// test engine's report, shard and filter variables) rather than the tool.
bool instructs_runner(std::string_view name, std::string_view tool_variable);

// How a variable is looked up: its value, or nullptr when it is unset.
using Lookup = std::function<const char*(const char*)>;

// What the suite's build fixes: the project root when the environment names none, the variable
// that names another program to test, and the suite's Bazel target.
struct SettingsDefaults {
    std::filesystem::path project_root;
    const char* tool_variable;
    // The target that `bazel run` updates the golden files through.
    const char* bazel_target;
};

// The settings, or the error line's text when a variable cannot be read or update mode would
// write into a test engine's sandbox, whose files are thrown away.
std::variant<Settings, std::string> read_settings(const Lookup& lookup,
                                                  const SettingsDefaults& defaults);

// The process's settings, read at the first call (later calls' defaults are not looked at). The
// suite's main makes that call before the runner starts anything, so every case of the run sees
// the same settings, like its arguments.
const std::variant<Settings, std::string>& startup_settings(const SettingsDefaults& defaults);
// The same, once main has made sure they could be read.
const Settings& settings();

// GOLDEN_TOOL_TIMEOUT: seconds as a positive decimal number, whole or with a fraction.
std::optional<std::chrono::milliseconds> parse_tool_timeout(std::string_view text);
// "2", "0.5", "1.25": the limit in seconds, as short as it goes.
std::string seconds_text(std::chrono::milliseconds limit);

}  // namespace golden
