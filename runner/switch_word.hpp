#pragma once
// The words of a switch variable, one rule for the runner's switches and a suite's own.

#include <optional>
#include <string>
#include <string_view>

namespace runner {

// On for 1, true, yes and on, off for the empty text, 0, false, no and off, in any case; anything
// else is no switch word.
std::optional<bool> parse_switch(std::string_view text);

// The refusal's text for the variable `name` whose value, as `shown_value`, is no switch word.
std::string switch_refusal(std::string_view name, std::string_view shown_value);

}  // namespace runner
