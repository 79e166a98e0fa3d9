/*
 * Matches text against the fixed words for on and off, and builds the refusal from a value the
 * caller has already made presentable.
 */
#include "runner/switch_word.hpp"

namespace runner {

std::optional<bool> parse_switch(std::string_view text) {
    std::string value(text);
    for (char& c : value) {
        // Only ASCII letters change, whatever the locale, so "YES" matches "yes".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const std::string_view on : {"1", "true", "yes", "on"}) {
        if (value == on) return true;
    }
    for (const std::string_view off : {"", "0", "false", "no", "off"}) {
        if (value == off) return false;
    }
    return std::nullopt;
}

std::string switch_refusal(std::string_view name, std::string_view shown_value) {
    return std::string(name) + " must be 1, true, yes or on, or empty, 0, false, no or off (was " +
           std::string(shown_value) + ")";
}

}  // namespace runner
