/*
 * Turns decimal text into an unsigned 64-bit number or a reason for refusal, and words that reason
 * for messages. Checks run from empty text to a lone sign to the digits.
 */
#include "runner/cli/decimal.hpp"

#include <limits>

namespace runner {

std::string_view reason_text(DecimalError error) {
    switch (error) {
        case DecimalError::empty: return "cannot parse integer from empty string";
        case DecimalError::invalid_digit: return "invalid digit found in string";
        case DecimalError::too_large: return "number too large to fit in target type";
    }
    return "invalid digit found in string";
}

std::variant<std::uint64_t, DecimalError> parse_decimal(std::string_view text) {
    if (text.empty()) return DecimalError::empty;
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    // A lone "+" reaches here with nothing left, so it counts as a bad digit rather than as empty
    // text.
    if (digits.empty()) return DecimalError::invalid_digit;

    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    // Left to right, so the first offending character decides the reason.
    for (const char c : digits) {
        if (c < '0' || c > '9') return DecimalError::invalid_digit;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently. With value
        // 1844674407370955161, digit 5 has the bound 1844674407370955161 and passes; digit 6
        // lowers it to 1844674407370955160 and is refused.
        if (value > (largest - digit) / 10) return DecimalError::too_large;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace runner
