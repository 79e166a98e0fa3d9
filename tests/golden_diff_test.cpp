#include "tests/golden_diff.hpp"

#include <gtest/gtest.h>

namespace golden {
namespace {

TEST(VisibleText, ShowsControlsAndBadBytesButKeepsLineFeeds) {
    EXPECT_EQ(visible_text("a\tb\r\n"), "a\u2409b\u240D\n");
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

TEST(LineDiff, FindsTheCommonLinesBetweenChanges) {
    EXPECT_EQ(line_diff("x\na\ny\nb\n", "a\nz\nb\nw\n"), "-x\n a\n-y\n+z\n b\n+w\n");
}

TEST(LineDiff, ShortensLongCommonRunsToTheirContext) {
    std::string common;
    for (int i = 1; i <= 10; ++i) common += std::to_string(i) + "\n";
    EXPECT_EQ(line_diff("old\n" + common + "old\n", "new\n" + common + "new\n"),
              "-old\n+new\n 1\n 2\n 3\n  ... 4 equal lines\n 8\n 9\n 10\n-old\n+new\n");
    EXPECT_EQ(line_diff(common + "old\n", common + "new\n"),
              "  ... 7 equal lines\n 8\n 9\n 10\n-old\n+new\n");
}

}  // namespace
}  // namespace golden
