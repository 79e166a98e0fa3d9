/*
 * Pins the exact text of the views shown for a failed comparison, whole strings at a time. The
 * first test calls visible_text alone; the others go through line_diff, which splits, pairs and
 * prints lines. A change to the signs, the context size or the choice between equally short diffs
 * therefore breaks a literal here.
 */
#include "tests/golden_diff.hpp"

#include <gtest/gtest.h>

namespace golden {
namespace {

TEST(VisibleText, ShowsControlsAndBadBytesButKeepsLineFeeds) {
    EXPECT_EQ(visible_text("a\tb\r\n"), "a\u2409b\u240D\n");
    // The length is given because the text starts with a zero byte, where a plain literal would
    // end.
    EXPECT_EQ(visible_text(std::string_view("\x00\x1b[0m\x7f", 6)), "\u2400\u241B[0m\u2421");
    EXPECT_EQ(visible_text("caf\xC3\xA9 \xFF!"), "caf\u00E9 \uFFFD!");
}

TEST(LineDiff, MarksEachSideAndKeepsCommonLines) {
    const std::pair<const char*, const char*> texts[] = {
        // expected, actual
        {"a\nb\nc\n", "a\nB\nc\n"},
        {"a\nb\n", "a\nb\nc\n"},
        {"a\n", "a"},
        {"", "x\n"},
        {"line\r\n", "line\n"},
    };
    // Matched to `texts` by index, so a new pair needs its diff at the same place.
    const char* diffs[] = {
        " a\n-b\n+B\n c\n",
        " a\n b\n+c\n",
        "-a\n+a\n\\ no line feed at the end\n",
        "+x\n",
        "-line\u240D\n+line\n",
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(line_diff(texts[i].first, texts[i].second), diffs[i]) << i;
    }
}

TEST(LineDiff, ColoursRemovedLinesRedAndAddedLinesGreenOnlyWhenAsked) {
    EXPECT_EQ(line_diff("a\nb\nc", "a\nB\nc", true),
              " a\n\x1b[31m-b\x1b[0m\n\x1b[32m+B\x1b[0m\n c\n\\ no line feed at the end\n");
    EXPECT_EQ(line_diff("a\nb\n", "a\nB\n", false), " a\n-b\n+B\n");
}

TEST(LineDiff, FindsTheCommonLinesBetweenChanges) {
    EXPECT_EQ(line_diff("x\na\ny\nb\n", "a\nz\nb\nw\n"), "-x\n a\n-y\n+z\n b\n+w\n");
}

TEST(LineDiff, ShortensLongCommonRunsToTheirContext) {
    std::string common;
    for (int i = 1; i <= 10; ++i) common += std::to_string(i) + "\n";
    // Between two changes the run keeps 3 lines on each side, so 10 - 6 = 4 are counted; at the
    // start of the text only the tail is kept, so 7 are.
    EXPECT_EQ(line_diff("old\n" + common + "old\n", "new\n" + common + "new\n"),
              "-old\n+new\n 1\n 2\n 3\n  ... 4 equal lines\n 8\n 9\n 10\n-old\n+new\n");
    EXPECT_EQ(line_diff(common + "old\n", common + "new\n"),
              "  ... 7 equal lines\n 8\n 9\n 10\n-old\n+new\n");
}

TEST(LineDiff, ShowsOnlyTheChangesOfLongTexts) {
    // 100,000 lines with one changed, one removed and one added: nothing else may show as
    // changed, however far apart the changes lie.
    std::string expected;
    std::string actual;
    for (int i = 1; i <= 100'000; ++i) {
        const std::string line = std::to_string(i) + "\n";
        expected += line;
        if (i == 10) {
            actual += "ten\n";
        } else if (i != 50'000) {
            actual += line;
        }
        if (i == 99'990) actual += "new\n";
    }
    EXPECT_EQ(line_diff(expected, actual),
              "  ... 6 equal lines\n 7\n 8\n 9\n-10\n+ten\n 11\n 12\n 13\n"
              "  ... 49983 equal lines\n 49997\n 49998\n 49999\n-50000\n 50001\n 50002\n 50003\n"
              "  ... 49984 equal lines\n 99988\n 99989\n 99990\n+new\n 99991\n 99992\n 99993\n"
              "  ... 7 equal lines\n");
}

}  // namespace
}  // namespace golden
