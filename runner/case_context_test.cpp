/*
 * Checks what a CaseContext changes for the code running inside it: where printed text goes, the
 * name and backtrace flag used in failure notices, and whether colour is allowed. The tests open a
 * context in an inner block, look at the state there, and look again after the block to see the
 * earlier state restored.
 */
#include "runner/case_context.hpp"

#include <gtest/gtest.h>

#include <string>

#include "runner/failure.hpp"

namespace runner {
namespace {

TEST(CaseContext, LendsItsCaptureAndNoticeNameToTheCaseAndGivesThemBackWhenItEnds) {
    set_thread_notices({"main", false});
    std::string outer;
    const CaptureScope outer_capture(outer);
    std::string captured;
    {
        CaseContext context({"golden_one", false}, &captured, false);
        print_out("printed\n");
        EXPECT_THROW(fail("broken", {"case.cpp", 3, 4}), Failure);
        // Closing does not end the capture: text printed after it still lands in `captured`, as
        // the last check on that string shows.
        context.close();
        print_err("after closing\n");
    }
    // The text between the parentheses is not fixed here, so the notice is matched in two pieces
    // around it.
    EXPECT_EQ(captured.rfind("printed\n\nthread 'golden_one' (", 0), 0u) << captured;
    EXPECT_NE(captured.find(") panicked at case.cpp:3:4:\nbroken\n"), std::string::npos);
    EXPECT_TRUE(captured.ends_with("after closing\n")) << captured;
    EXPECT_EQ(thread_notices().name, "main");
    print_out("outside\n");
    EXPECT_EQ(outer, "outside\n");
}

TEST(CaseContext, WithoutCaptureTheCasePrintsWhereTheThreadPrintedBefore) {
    std::string outer;
    const CaptureScope outer_capture(outer);
    {
        const CaseContext context({"golden_two", true}, nullptr, false);
        EXPECT_TRUE(thread_notices().backtrace);
        print_out("through\n");
    }
    EXPECT_EQ(outer, "through\n");
}

TEST(CaseContext, TellsTheCaseWhetherItsOutputMayBeColouredUntilItEnds) {
    EXPECT_FALSE(colour_in_case_output());
    {
        std::string captured;
        const CaseContext coloured({"golden_three", false}, &captured, true);
        EXPECT_TRUE(colour_in_case_output());
        {
            // A context within another gives the outer one's answer back.
            const CaseContext plain({"golden_four", false}, nullptr, false);
            EXPECT_FALSE(colour_in_case_output());
        }
        EXPECT_TRUE(colour_in_case_output());
    }
    EXPECT_FALSE(colour_in_case_output());
}

}  // namespace
}  // namespace runner
