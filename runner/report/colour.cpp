/*
 * Builds coloured text as one string, without touching a terminal.
 */
#include "runner/report/colour.hpp"

namespace runner {

std::string paint(std::string_view text, Colour colour, bool enabled) {
    if (!enabled) return std::string(text);
    constexpr std::string_view reset = "\x1b[0m";
    std::string painted = "\x1b[3";
    // Appends a single digit, so green (2) gives "\x1b[32m"; values must stay below 10.
    painted += static_cast<char>('0' + static_cast<int>(colour));
    painted += 'm';
    painted += text;
    painted += reset;
    return painted;
}

}  // namespace runner
