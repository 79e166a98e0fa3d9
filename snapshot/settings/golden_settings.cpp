/*
 * Turns environment variables into the suite's settings, read once and kept for the life of the
 * process. `read_settings` works on any lookup function and gives either the settings or a message
 * saying why they were refused. `startup_settings` calls it with the real environment, adds the
 * names of the variables meant for the runner and keeps the result. `settings` then serves that
 * result, so `startup_settings` must have run, and succeeded, before any case asks.
 */
#include "snapshot/settings/golden_settings.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <unistd.h>

#include "golden/platform/utf8.hpp"
#include "golden/runner/switch_word.hpp"

namespace golden {
namespace {

// A limit beyond any run's life; keeps every limit far from overflowing a clock.
constexpr std::int64_t max_tool_timeout_seconds = 1'000'000'000;

std::optional<std::string> non_empty(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    return value;
}

// The value must not be null. The environment may hold any bytes, so they are decoded before they
// go into a message.
std::string shown(const char* value) { return "`" + platform::decode_utf8_lossy(value) + "`"; }

}  // namespace

// `1.5` gives 1500 ms and `0.0001` gives 1 ms. Zero, a sign, `.5` and `1.` are refused: both sides
// of a point need digits.
std::optional<std::chrono::milliseconds> parse_tool_timeout(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(whole) || (point != std::string_view::npos && !digits(fraction))) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    for (const char c : whole) {
        seconds = seconds * 10 + (c - '0');
        // Checked after each digit, so the sum stays below about ten times the limit and cannot
        // overflow, however long the text is.
        if (seconds > max_tool_timeout_seconds) return std::nullopt;
    }
    std::int64_t milliseconds = seconds * 1000;
    const std::string_view thousandths = fraction.substr(0, 3);
    for (std::size_t i = 0; i < thousandths.size(); ++i) {
        // The digits weigh 100, 10 and 1, so a fraction of `25` adds 250 ms.
        milliseconds += (thousandths[i] - '0') * std::array{100, 10, 1}[i];
    }
    // Finer parts round up, so that a positive text never gives no time at all.
    if (fraction.find_first_not_of('0', 3) != std::string_view::npos) ++milliseconds;
    if (milliseconds == 0) return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

// 1250 ms gives `1.25` and 1005 ms gives `1.005`: adding 1000 to the rest and dropping the first
// digit keeps the leading zeros, and trailing zeros are cut off.
std::string seconds_text(std::chrono::milliseconds limit) {
    std::string text = std::to_string(limit.count() / 1000);
    if (const auto rest = limit.count() % 1000; rest != 0) {
        std::string fraction = std::to_string(1000 + rest).substr(1);
        text += "." + fraction.substr(0, fraction.find_last_not_of('0') + 1);
    }
    return text;
}

std::variant<Settings, std::string> read_settings(const Lookup& lookup,
                                                  const SettingsDefaults& defaults) {
    Settings settings;
    const char* root_value = lookup(project_root_variable);
    if (root_value != nullptr && *root_value == '\0') {
        return std::string(project_root_variable) +
               " is empty; give the project root's path or leave it unset";
    }
    const std::filesystem::path root = root_value != nullptr ? root_value : defaults.project_root;
    // A relative root is taken from the current directory, so it has to be resolved before
    // anything changes that.
    settings.project_root = (root.is_relative() ? std::filesystem::current_path() / root : root)
                                .lexically_normal();
    // "." normalises to a path ending in a separator; the root is masked as text, so without it.
    if (!settings.project_root.has_filename() && settings.project_root.has_relative_path()) {
        settings.project_root = settings.project_root.parent_path();
    }
    if (const char* tool = lookup(defaults.tool_variable);
        tool != nullptr && platform::is_valid_utf8(tool)) {
        settings.tool_override = tool;
    }
    if (const char* value = lookup(tool_timeout_variable); value != nullptr) {
        // A value that does not parse stops the reading with a message instead of falling back to
        // a default.
        settings.tool_time_limit = parse_tool_timeout(value);
        if (!settings.tool_time_limit) {
            return std::string(tool_timeout_variable) +
                   " must be a positive number of seconds (was " + shown(value) + ")";
        }
    }
    // A switch that is not set keeps its default; the first one that cannot be read ends the
    // reading with its refusal.
    for (auto [variable, setting] : {std::pair{update_variable, &settings.update},
                                     std::pair{diff_variable, &settings.diff},
                                     std::pair{keep_home_variable, &settings.keep_home}}) {
        if (const char* value = lookup(variable); value != nullptr) {
            const auto on = runner::parse_switch(value);
            if (!on) return runner::switch_refusal(variable, shown(value));
            *setting = *on;
        }
    }
    // Read before the sandbox check below, which lets an update through when the workspace is
    // known.
    settings.update_workspace = non_empty(lookup("BUILD_WORKSPACE_DIRECTORY"));
    // A test engine runs the suite in a sandbox of copies: updates there would be lost.
    if (settings.update && non_empty(lookup("TEST_SRCDIR")) && !settings.update_workspace) {
        return std::string(update_variable) +
               " cannot update golden files inside the test engine's sandbox, whose copies are "
               "thrown away; update them with `GOLDEN_UPDATE=1 bazel run "
               "--test_sharding_strategy=disabled " + defaults.bazel_target +
               "`, which writes the workspace's golden files";
    }
    return settings;
}

namespace {

// Null until `startup_settings` has read the environment; `settings` uses that to notice a call
// that comes too early.
const std::variant<Settings, std::string>* startup_settings_read = nullptr;

}  // namespace

// Names that the tool under test should not inherit. Only the `GOLDEN_` test is by prefix; the
// others must match whole.
bool instructs_runner(std::string_view name, std::string_view tool_variable) {
    static constexpr std::string_view engine_variables[] = {
        "XML_OUTPUT_FILE",  "TEST_PREMATURE_EXIT_FILE", "TEST_TOTAL_SHARDS",
        "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE",   "TESTBRIDGE_TEST_ONLY"};
    return name.starts_with("GOLDEN_") || name == tool_variable ||
           std::ranges::find(engine_variables, name) != std::end(engine_variables);
}

// The environment is read on the first call only; later calls return the same result, whatever
// `defaults` they pass.
const std::variant<Settings, std::string>& startup_settings(const SettingsDefaults& defaults) {
    // Never destroyed: cases that a run abandoned may still read it while the process exits.
    static const auto* const read = startup_settings_read = [&defaults] {
        auto* settings = new std::variant<Settings, std::string>(
            read_settings([](const char* name) { return std::getenv(name); }, defaults));
        // After a refusal there are no settings to add the names to.
        if (auto* read_well = std::get_if<Settings>(settings)) {
            for (char** entry = environ; *entry != nullptr; ++entry) {
                const std::string_view text = *entry;
                const std::string_view name = text.substr(0, text.find('='));
                if (instructs_runner(name, defaults.tool_variable)) {
                    read_well->runner_variables.emplace_back(name);
                }
            }
        }
        return settings;
    }();
    return *read;
}

const Settings& settings() {
    // A case that runs before its suite read the settings would run on no settings at all.
    if (startup_settings_read == nullptr) {
        std::fputs("error: the suite's settings were asked for before they were read\n", stderr);
        std::abort();
    }
    // Throws if the reading ended in a message, so the suite has to deal with that message before
    // it runs a case.
    return std::get<Settings>(*startup_settings_read);
}

}  // namespace golden
