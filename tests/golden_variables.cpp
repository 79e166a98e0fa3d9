/*
 * Turns environment variables into the settings of the golden workflow. Each is read from the
 * environment anew at every call, and nothing is cached. The parsers return an empty optional for
 * text they cannot read, and workflow_refusal turns that into a message. It has to run before the
 * cases, because switch_on and tool_time_limit treat an unreadable value like an unset one.
 */
#include "tests/golden_variables.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "golden/platform/utf8.hpp"

namespace golden {
namespace {

// A limit beyond any run's life; keeps every limit far from overflowing a clock.
constexpr std::int64_t max_tool_timeout_seconds = 1'000'000'000;

// Changes ASCII letters only, whatever the locale; other bytes pass through and so match no switch
// word.
std::string lower_case(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

std::optional<std::string> non_empty(const char* variable) {
    const char* value = std::getenv(variable);
    // An empty value counts as unset, so a variable can be switched off by emptying it.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return value;
}

std::string shown(const char* value) { return "`" + platform::decode_utf8_lossy(value) + "`"; }

}  // namespace

std::optional<bool> parse_switch(std::string_view text) {
    const std::string value = lower_case(text);
    for (const std::string_view on : {"1", "true", "yes", "on"}) {
        if (value == on) return true;
    }
    for (const std::string_view off : {"", "0", "false", "no", "off"}) {
        if (value == off) return false;
    }
    return std::nullopt;
}

bool switch_on(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && parse_switch(value).value_or(false);
}

// Works in whole numbers throughout, so no fraction is lost to floating point. For `1.0009`, 1
// second gives 1000, the digits `000` add nothing, and the 9 beyond them rounds up to 1001.
std::optional<std::chrono::milliseconds> parse_tool_timeout(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // A point must have digits on both sides, so `1.` and `.5` are refused, as are signs, spaces
    // and exponents.
    if (!digits(whole) || (point != std::string_view::npos && !digits(fraction))) {
        return std::nullopt;
    }
    std::int64_t seconds = 0;
    for (const char c : whole) {
        seconds = seconds * 10 + (c - '0');
        // Checked after every digit, so `seconds` stays far below overflow however long the text
        // is, and the product with 1000 fits too.
        if (seconds > max_tool_timeout_seconds) return std::nullopt;
    }
    std::int64_t milliseconds = seconds * 1000;
    const std::string_view thousandths = fraction.substr(0, 3);
    for (std::size_t i = 0; i < thousandths.size(); ++i) {
        // The weight goes by position, so a short fraction needs no padding: `0.5` adds 5 * 100 =
        // 500.
        milliseconds += (thousandths[i] - '0') * std::array{100, 10, 1}[i];
    }
    // Finer parts round up, so that a positive text never gives no time at all.
    if (fraction.find_first_not_of('0', 3) != std::string_view::npos) ++milliseconds;
    // Reached only when every digit is zero, since the rounding above lifts any other text to at
    // least 1.
    if (milliseconds == 0) return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

std::optional<std::chrono::milliseconds> tool_time_limit() {
    const char* value = std::getenv(tool_timeout_variable);
    return value == nullptr ? std::nullopt : parse_tool_timeout(value);
}

std::optional<std::filesystem::path> update_workspace() {
    return non_empty("BUILD_WORKSPACE_DIRECTORY");
}

// Reports the first problem only: the time limit, then the update switch, then the diff switch,
// and last the sandbox. By that last check the update switch is known to be readable.
std::optional<std::string> workflow_refusal() {
    if (const char* value = std::getenv(tool_timeout_variable);
        value != nullptr && !parse_tool_timeout(value)) {
        return std::string(tool_timeout_variable) + " must be a positive number of seconds (was " +
               shown(value) + ")";
    }
    for (const char* variable : {update_variable, diff_variable}) {
        if (const char* value = std::getenv(variable); value != nullptr && !parse_switch(value)) {
            return std::string(variable) +
                   " must be 1, true, yes or on, or empty, 0, false, no or off (was " +
                   shown(value) + ")";
        }
    }
    // A test engine runs the suite in a sandbox of copies: updates there would be lost.
    if (switch_on(update_variable) && non_empty("TEST_SRCDIR") && !update_workspace()) {
        return std::string(update_variable) +
               " cannot update golden files inside the test engine's sandbox, whose copies are "
               "thrown away; update them with `GOLDEN_UPDATE=1 bazel run "
               "--test_sharding_strategy=disabled //:golden_vask`, which writes the workspace's "
               "golden files";
    }
    return std::nullopt;
}

}  // namespace golden
