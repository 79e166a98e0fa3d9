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
        CaseContext context({"golden_one", false}, &captured);
        print_out("printed\n");
        EXPECT_THROW(fail("broken", {"case.cpp", 3, 4}), Failure);
        context.close();
        print_err("after closing\n");
    }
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
        const CaseContext context({"golden_two", true}, nullptr);
        EXPECT_TRUE(thread_notices().backtrace);
        print_out("through\n");
    }
    EXPECT_EQ(outer, "through\n");
}

}  // namespace
}  // namespace runner
