#include "runner/assertions.hpp"

#include <gtest/gtest.h>

#include "runner/capture.hpp"
#include "runner/failure.hpp"

namespace runner {
namespace {

template <typename Check>
Failure failure_of(Check check) {
    std::string notice;
    const CaptureScope capture(notice);
    try {
        check();
    } catch (const Failure& failure) {
        EXPECT_NE(notice.find(failure.message()), std::string::npos);
        return failure;
    }
    ADD_FAILURE() << "no failure raised";
    return Failure("", {});
}

TEST(Assertions, DisplayBytesAsDecimalList) {
    EXPECT_EQ(display_bytes("ok\n"), "[111, 107, 10]");
    EXPECT_EQ(display_bytes(""), "[]");
    EXPECT_EQ(display_bytes("\xFF\x00"), "[255]");  // the literal stops at NUL
    EXPECT_EQ(display_bytes(std::string_view("\xFF\x00", 2)), "[255, 0]");
    std::string every_byte;
    std::string expected = "[";
    for (int value = 0; value < 256; ++value) {
        every_byte += static_cast<char>(value);
        expected += (value == 0 ? "" : ", ") + std::to_string(value);
    }
    EXPECT_EQ(display_bytes(every_byte), expected + "]");
}

TEST(Assertions, EqualityFailureHasThreeLinesWithActualOnTheLeft) {
    const Failure with_message =
        failure_of([] { assert_equal(1, 0, "exit code mismatch for setup"); });
    EXPECT_EQ(with_message.message(),
              "assertion `left == right` failed: exit code mismatch for setup\n"
              "  left: 1\n"
              " right: 0");
    const Failure bytes = failure_of([] { assert_equal_bytes("x", "", std::nullopt); });
    EXPECT_EQ(bytes.message(), "assertion `left == right` failed\n  left: [120]\n right: []");
    EXPECT_EQ(failure_of([] { assert_equal(-1, 0, "m"); }).message(),
              "assertion `left == right` failed: m\n  left: -1\n right: 0");
}

TEST(Assertions, PassingChecksRaiseNothing) {
    EXPECT_NO_THROW(assert_equal(7, 7, "m"));
    EXPECT_NO_THROW(assert_equal_bytes("a", "a", std::nullopt));
    EXPECT_NO_THROW(assert_that(true, "x"));
}

TEST(Assertions, ConditionFailureNamesTheConditionAndTheCallersPosition) {
    const int line = __LINE__ + 1;
    const Failure failure = failure_of([] { assert_that(false, "path.exists()"); });
    EXPECT_EQ(failure.message(), "assertion failed: path.exists()");
    EXPECT_EQ(failure.position().line, static_cast<unsigned>(line));
    EXPECT_EQ(failure.position().file, "runner/assertions_test.cpp");
}

}  // namespace
}  // namespace runner
