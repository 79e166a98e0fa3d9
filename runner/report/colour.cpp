#include "runner/report/colour.hpp"

namespace runner {

std::string paint(std::string_view text, Colour colour, bool enabled) {
    if (!enabled) return std::string(text);
    constexpr std::string_view reset = "\x1b[0m";
    std::string painted = "\x1b[3";
    painted += static_cast<char>('0' + static_cast<int>(colour));
    painted += 'm';
    painted += text;
    painted += reset;
    return painted;
}

bool colour_wanted(const RunConfiguration& config, bool out_is_terminal,
                   const Environment& environment) {
    switch (config.colour) {
        case ColourChoice::always: return true;
        case ColourChoice::never: return false;
        case ColourChoice::automatic: break;
    }
    const std::optional<std::string> no_colour = environment.get(variable::no_colour);
    if (no_colour && !no_colour->empty()) return false;
    return !config.no_capture && out_is_terminal;
}

}  // namespace runner
