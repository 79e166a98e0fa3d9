/*
 * Looks variables up in the process or in a fixed map, and turns their values into switches, names
 * and quoted message text. The free functions reach a variable only through get and holds, so they
 * work alike over both sources. A value that is not valid UTF-8 is hidden by get but still counted
 * by holds, which lets worded_switch_variable tell it from an unset one.
 */
#include "runner/settings/environment.hpp"

#include <cstdlib>

#include "platform/utf8.hpp"
#include "runner/switch_word.hpp"

namespace runner {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
    // The copy supplies the terminating null that getenv needs and a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !platform::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

bool ProcessEnvironment::holds(std::string_view name) const {
    return std::getenv(std::string(name).c_str()) != nullptr;
}

std::optional<std::string> FixedEnvironment::get(std::string_view name) const {
    const auto found = values_.find(name);
    if (found == values_.end() || !platform::is_valid_utf8(found->second)) return std::nullopt;
    return found->second;
}

bool FixedEnvironment::holds(std::string_view name) const { return values_.contains(name); }

bool switch_variable_set(std::string_view name, const Environment& environment) {
    const std::optional<std::string> value = environment.get(name);
    // Text that is not valid UTF-8 reads as unset here, so it leaves the switch off.
    return value && *value != "0";
}

std::variant<bool, CommandLineError> worded_switch_variable(std::string_view name,
                                                            const Environment& environment) {
    if (!environment.holds(name)) return false;
    const std::optional<std::string> value = environment.get(name);
    if (value) {
        if (const auto on = parse_switch(*value)) return *on;
    }
    // Reached with "2", shown between backticks, or with a set variable whose bytes get would not
    // return.
    return CommandLineError{
        switch_refusal(name, value ? shown_in_message(*value) : "not valid UTF-8")};
}

std::string shown_in_message(std::string_view text) {
    std::string shown = "`";
    for (const char c : platform::decode_utf8_lossy(text)) {
        // Where plain char is signed, bytes from 0x80 up would be negative and pass for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            constexpr std::string_view hex = "0123456789abcdef";
            shown += "\\x";
            // High half first: byte 0x1b gives 1, then b.
            shown += hex[byte >> 4];
            shown += hex[byte & 0xf];
        } else {
            shown += c;
        }
    }
    return shown + "`";
}

std::optional<std::string> non_empty_variable(std::string_view name,
                                              const Environment& environment) {
    std::optional<std::string> value = environment.get(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace runner
