#pragma once
// The one rule by which every number of the command line and the environment is read.

#include <cstdint>
#include <string_view>
#include <variant>

namespace runner {

enum class DecimalError { empty, invalid_digit, too_large };

// The reason as messages quote it.
std::string_view reason_text(DecimalError error);

// An optional single "+", then one or more ASCII digits, fitting in 64 bits without sign.
// Nothing else is accepted: no white space, no "-".
std::variant<std::uint64_t, DecimalError> parse_decimal(std::string_view text);

}  // namespace runner
