// The exit-code grammar agrees with the standard library's integer parsing on ASCII input, and
// every accepted value reads back from its own decimal form.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "snapshot/compare/exit_code_text.hpp"

namespace {

// The reference reading for ASCII text: trim ASCII white space, allow one leading "+".
std::optional<std::int32_t> reference(std::string_view text) {
    constexpr std::string_view spaces = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(spaces) - first + 1);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto parsed = golden::parse_exit_code(input);
    const auto* value = std::get_if<std::int32_t>(&parsed);
    if (value != nullptr) {
        const auto again = golden::parse_exit_code(std::to_string(*value));
        fuzz::require(std::get_if<std::int32_t>(&again) && std::get<std::int32_t>(again) == *value,
                      "an accepted value reads back from its decimal form");
    }
    const bool ascii = std::all_of(input.begin(), input.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        const auto expected = reference(input);
        fuzz::require(expected.has_value() == (value != nullptr), "acceptance agrees");
        fuzz::require(!expected || *expected == *value, "value agrees");
    }
    return 0;
}
