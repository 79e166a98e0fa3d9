#pragma once
// Turning the configured colour choice into a yes or no for one run.

#include <optional>
#include <string_view>

#include "runner/settings/config.hpp"

namespace runner {

// "always" and "never" decide alone; "auto" colours when capture is on, standard output is a
// terminal, and NO_COLOR (`no_colour_value`) is unset or empty.
bool colour_wanted(ColourChoice choice, bool capture_on, bool out_is_terminal,
                   std::optional<std::string_view> no_colour_value);

}  // namespace runner
