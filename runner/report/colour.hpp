#pragma once
// Terminal colours of the console reports, by their numbers in the standard eight-colour palette.

#include <string>
#include <string_view>

namespace runner {

enum class Colour { red = 1, green = 2, yellow = 3 };

// `text` between the set-foreground and reset escape sequences when `enabled`, plain otherwise.
// The whole result is meant to go out in one write, so colour and text are never split.
std::string paint(std::string_view text, Colour colour, bool enabled);

}  // namespace runner
