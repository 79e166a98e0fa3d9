/*
 * Decides whether output is coloured: a fixed choice answers straight from the switch, while the
 * automatic one goes on to weigh the environment value, capture and the terminal.
 */
#include "runner/cli/colour_choice.hpp"

namespace runner {

bool colour_wanted(ColourChoice choice, bool capture_on, bool out_is_terminal,
                   std::optional<std::string_view> no_colour_value) {
    switch (choice) {
        case ColourChoice::always: return true;
        case ColourChoice::never: return false;
        case ColourChoice::automatic: break;
    }
    if (no_colour_value && !no_colour_value->empty()) return false;
    return capture_on && out_is_terminal;
}

}  // namespace runner
