/*
 * Turns the text of an exit-code file into a 32-bit number, or into the reason it is refused.
 * parse_exit_code trims both ends, takes at most one sign, then adds up digits in 64 bits and
 * checks the range after each one. describe gives the wording for a refusal. The trimmed text
 * stays a view into the caller's bytes, so nothing is copied.
 */
#include "snapshot/compare/exit_code_text.hpp"

#include <algorithm>
#include <cstddef>

namespace golden {
namespace {

// The length of the Unicode White_Space character that `text` starts (or, with `at_end`, ends)
// with; 0 when there is none.
std::size_t white_space_length(std::string_view text, bool at_end) {
    static constexpr std::string_view spaces[] = {
        "\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001",
        "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
        "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    for (const std::string_view space : spaces) {
        if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
    }
    return 0;
}

// Runs of ASCII white space go in one step each: a golden file may be mostly padding.
std::string_view trim_white_space(std::string_view text) {
    constexpr std::string_view ascii_spaces = "\t\n\v\f\r ";
    for (;;) {
        // Text of nothing but spaces makes the search return npos; the minimum turns that into the
        // whole length, which leaves an empty view.
        text.remove_prefix(std::min(text.find_first_not_of(ascii_spaces), text.size()));
        const std::size_t n = white_space_length(text, false);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    for (;;) {
        text = text.substr(0, text.find_last_not_of(ascii_spaces) + 1);  // npos + 1 is 0
        const std::size_t n = white_space_length(text, true);
        if (n == 0) break;
        text.remove_suffix(n);
    }
    return text;
}

}  // namespace

std::string_view describe(ExitCodeError error) {
    switch (error) {
        case ExitCodeError::empty: return "cannot parse integer from empty string";
        case ExitCodeError::invalid_digit: return "invalid digit found in string";
        case ExitCodeError::above_range: return "number too large to fit in target type";
        case ExitCodeError::below_range: return "number too small to fit in target type";
    }
    return "invalid number";
}

std::variant<std::int32_t, ExitCodeError> parse_exit_code(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty()) return ExitCodeError::empty;
    const bool negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    // A sign with no digit after it counts as a bad digit, not as empty text.
    if (text.empty()) return ExitCodeError::invalid_digit;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return ExitCodeError::invalid_digit;
        value = value * 10 + (c - '0');
        // The limit is one above the largest int32, so that the digits of "-2147483648" pass.
        // Checking after each digit also keeps the 64-bit value from overflowing: twenty nines
        // stop at the tenth. Digits are read left to right, so an over-long number is refused for
        // its range before a later bad character is seen.
        if (value > 2147483648LL) return negative ? ExitCodeError::below_range
                                                  : ExitCodeError::above_range;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return ExitCodeError::above_range;
    return static_cast<std::int32_t>(value);
}

}  // namespace golden
