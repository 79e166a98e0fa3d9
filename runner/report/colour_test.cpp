/*
 * Checks paint's exact bytes with colour on, and the untouched text with it off.
 */
#include "runner/report/colour.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(Paint, WrapsTextInTheColourOnlyWhenEnabled) {
    EXPECT_EQ(paint("ok", Colour::green, true), "\x1b[32mok\x1b[0m");
    EXPECT_EQ(paint("ok", Colour::green, false), "ok");
}

}  // namespace
}  // namespace runner
