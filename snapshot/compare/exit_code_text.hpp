#pragma once
// The text of a golden exit-code file: a whole number between white space.

#include <cstdint>
#include <string_view>
#include <variant>

namespace golden {

enum class ExitCodeError { empty, invalid_digit, above_range, below_range };

// The number, with an optional sign, after trimming Unicode white space from both ends.
std::variant<std::int32_t, ExitCodeError> parse_exit_code(std::string_view text);

// The error's description, as a failed parse reports it.
std::string_view describe(ExitCodeError error);

}  // namespace golden
