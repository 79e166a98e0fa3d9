/*
 * Runs colour_wanted over a table of inputs and compares each answer with the expected one.
 */
#include "runner/cli/colour_choice.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(ColourWanted, FollowsTheChoiceTheTerminalCaptureAndNoColor) {
    struct Case {
        ColourChoice choice;
        bool capture_on;
        bool terminal;
        std::optional<std::string_view> no_colour;
        bool expected;
    };
    // The "0" row expects no colour because the function looks at whether the value is empty, not
    // at what it says. The always and never rows set the other inputs against the choice, to show
    // that they have no influence.
    const Case cases[] = {
        {ColourChoice::automatic, true, true, std::nullopt, true},
        {ColourChoice::automatic, true, true, "", true},
        {ColourChoice::automatic, true, true, "1", false},
        {ColourChoice::automatic, true, true, "0", false},
        {ColourChoice::automatic, true, false, std::nullopt, false},
        {ColourChoice::automatic, false, true, std::nullopt, false},
        {ColourChoice::always, false, false, "1", true},
        {ColourChoice::never, true, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // All rows share this one expectation, so the streamed inputs are what identify a failing
        // row.
        EXPECT_EQ(colour_wanted(c.choice, c.capture_on, c.terminal, c.no_colour), c.expected)
            << static_cast<int>(c.choice) << " capture " << c.capture_on << " terminal "
            << c.terminal << " NO_COLOR " << c.no_colour.value_or("(unset)");
    }
}

}  // namespace
}  // namespace runner
