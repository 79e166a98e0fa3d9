/*
 * Provokes failures on purpose and compares their texts and positions with the exact expected
 * strings. failure_of runs a check under capture and returns the Failure it raised, which the
 * tests then inspect. The last test covers how Mismatch shortens long contents.
 */
#include "runner/assertions.hpp"

#include <gtest/gtest.h>

#include "runner/capture.hpp"
#include "runner/failure.hpp"

namespace runner {
namespace {

// Also requires that the message was printed before the exception arrived, by looking for it in
// the captured output.
template <typename Check>
Failure failure_of(Check check) {
    std::string notice;
    // Keeps the notices of these intended failures out of the test run's own error stream.
    const CaptureScope capture(notice);
    try {
        check();
    } catch (const Failure& failure) {
        EXPECT_NE(notice.find(failure.message()), std::string::npos);
        return failure;
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a placeholder still
    // has to be returned.
    ADD_FAILURE() << "no failure raised";
    return Failure("", {});
}

// The message of a failed byte comparison of `left` with "x", whose display is [120].
std::string bytes_message(std::string_view left) {
    return failure_of([left] { assert_equal_bytes(left, "x", std::nullopt); }).message();
}

std::string with_left_display(std::string_view display) {
    return "assertion `left == right` failed\n  left: " + std::string(display) + "\n right: [120]";
}

TEST(Assertions, ByteComparisonDisplaysBytesAsDecimalList) {
    EXPECT_EQ(bytes_message("ok\n"), with_left_display("[111, 107, 10]"));
    EXPECT_EQ(bytes_message(""), with_left_display("[]"));
    EXPECT_EQ(bytes_message("\xFF\x00"), with_left_display("[255]"));  // the literal stops at NUL
    EXPECT_EQ(bytes_message(std::string_view("\xFF\x00", 2)), with_left_display("[255, 0]"));
    std::string every_byte;
    std::string expected = "[";
    // Runs through all 256 values and so through one, two and three digits, including the steps
    // from 9 to 10 and from 99 to 100.
    for (int value = 0; value < 256; ++value) {
        every_byte += static_cast<char>(value);
        expected += (value == 0 ? "" : ", ") + std::to_string(value);
    }
    EXPECT_EQ(bytes_message(every_byte), with_left_display(expected + "]"));
}

TEST(Assertions, EqualityFailureHasThreeLinesWithActualOnTheLeft) {
    // The value under test is passed first and so appears on the left, with the expected one on
    // the right.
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
    // Counts on the call standing on the very next line; anything inserted between the two breaks
    // the position check.
    const int line = __LINE__ + 1;
    const Failure failure = failure_of([] { assert_that(false, "path.exists()"); });
    EXPECT_EQ(failure.message(), "assertion failed: path.exists()");
    EXPECT_EQ(failure.position().line, static_cast<unsigned>(line));
    EXPECT_EQ(failure.position().file, "runner/assertions_test.cpp");
}

}  // namespace
}  // namespace runner

namespace runner {
namespace {

TEST(Mismatch, KeepsBothSidesWholeUpToItsLimitAndCutsLongerOnesThere) {
    const Mismatch small = Mismatch::of("stdout", "golden/x.stdout", "a\n", "b\n");
    EXPECT_EQ(small, (Mismatch{"stdout", "golden/x.stdout", "a\n", "b\n", true}));

    // One byte over the limit, the smallest size that gets cut.
    const std::string huge(Mismatch::kept_bytes + 1, 'x');
    const Mismatch cut = Mismatch::of("stdout", "p", "short", huge);
    // One shortened side is enough to clear `whole`, though the other side is kept in full.
    EXPECT_FALSE(cut.whole);
    EXPECT_EQ(cut.expected, "short");
    EXPECT_EQ(cut.actual, huge.substr(0, Mismatch::kept_bytes));
}

}  // namespace
}  // namespace runner
