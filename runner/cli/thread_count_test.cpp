/*
 * Checks the order in which the sources of the thread count are asked, and the values of the
 * variable that stop the runner. Fixed environments stand in for the process's own, and the
 * processor count is compared with what the platform reports, so the tests hold on any machine.
 */
#include "runner/cli/thread_count.hpp"

#include <gtest/gtest.h>

#include "platform/thread.hpp"
#include "runner/capture.hpp"
#include "runner/failure.hpp"

namespace runner {
namespace {

TEST(EffectiveThreadCount, PrefersTheOptionThenTheVariableThenTheProcessors) {
    RunConfiguration given;
    given.thread_count = 3;
    // The value "x" would stop the runner if it were read, so this also shows that the option
    // keeps the variable from being looked at.
    EXPECT_EQ(effective_thread_count(given, FixedEnvironment{{"GOLDEN_TEST_THREADS", "x"}}), 3u);

    const RunConfiguration absent;
    EXPECT_EQ(effective_thread_count(absent, FixedEnvironment{{"GOLDEN_TEST_THREADS", "5"}}), 5u);
    EXPECT_EQ(effective_thread_count(absent, FixedEnvironment{{"GOLDEN_TEST_THREADS", "+2"}}), 2u);
    EXPECT_EQ(effective_thread_count(absent, FixedEnvironment{}),
              platform::logical_processor_count());
    // A value that is not valid UTF-8 counts as unset.
    EXPECT_EQ(effective_thread_count(absent, FixedEnvironment{{"GOLDEN_TEST_THREADS", "\xff"}}),
              platform::logical_processor_count());
}

TEST(EffectiveThreadCount, StopsOnAVariableThatIsNotAPositiveNumber) {
    const RunConfiguration absent;
    // The space in " 2" is not trimmed, and the last value is 2 to the power 64, one more than the
    // count's type can hold.
    for (const std::string value : {"0", "", "x", "-1", " 2", "18446744073709551616"}) {
        std::string captured;
        CaptureScope scope(captured);
        try {
            effective_thread_count(absent, FixedEnvironment{{"GOLDEN_TEST_THREADS", value}});
            ADD_FAILURE() << "no stop for '" << value << "'";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(),
                      "GOLDEN_TEST_THREADS is `" + value + "`, should be a positive integer.");
        }
    }
}

}  // namespace
}  // namespace runner
