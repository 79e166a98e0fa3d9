#include "runner/report/colour.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(Paint, WrapsTextInTheColourOnlyWhenEnabled) {
    EXPECT_EQ(paint("ok", Colour::green, true), "\x1b[32mok\x1b[0m");
    EXPECT_EQ(paint("ok", Colour::green, false), "ok");
}

TEST(ColourWanted, FollowsTheChoiceTheTerminalCaptureAndNoColor) {
    struct Case {
        ColourChoice choice;
        bool no_capture;
        bool terminal;
        std::optional<std::string> no_colour;
        bool expected;
    };
    const Case cases[] = {
        {ColourChoice::automatic, false, true, std::nullopt, true},
        {ColourChoice::automatic, false, true, "", true},
        {ColourChoice::automatic, false, true, "1", false},
        {ColourChoice::automatic, false, true, "0", false},
        {ColourChoice::automatic, false, false, std::nullopt, false},
        {ColourChoice::automatic, true, true, std::nullopt, false},
        {ColourChoice::always, true, false, "1", true},
        {ColourChoice::never, false, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        RunConfiguration config;
        config.colour = c.choice;
        config.no_capture = c.no_capture;
        const FixedEnvironment environment =
            c.no_colour ? FixedEnvironment{{"NO_COLOR", *c.no_colour}} : FixedEnvironment{};
        EXPECT_EQ(colour_wanted(config, c.terminal, environment), c.expected)
            << static_cast<int>(c.choice) << " no_capture " << c.no_capture << " terminal "
            << c.terminal << " NO_COLOR " << c.no_colour.value_or("(unset)");
    }
}

}  // namespace
}  // namespace runner
