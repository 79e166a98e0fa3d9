/*
 * Checks visible_text and line_diff against exact output, from single edits to texts of 100,000
 * lines. The small cases spell out the whole diff, including signs, colours, shortened runs and
 * the closing count line. The last test uses generated texts instead: it replays the diff against
 * both inputs, so it checks that the diff is valid without fixing which of several possible diffs
 * is chosen.
 */
#include "snapshot/compare/golden_diff.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace golden {
namespace {

TEST(VisibleText, ShowsControlsAndBadBytesButKeepsLineFeeds) {
    EXPECT_EQ(visible_text("a\tb\r\n"), "a\u2409b\u240D\n");
    // The length is given because the first byte is NUL: built from the pointer alone, the view
    // would be empty.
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
    // The diff at each index belongs to the pair at the same index above. Lines are compared with
    // their line feeds, which is why "a\n" and "a" show as removed and added although their text
    // is equal.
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
    // Common lines get no colour codes even when colour is on, and the note about the missing line
    // feed stands after the last line, outside any colour.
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
    // The run of 10 lies between two changes, so it keeps 3 lines at each end and counts the other
    // 4.
    EXPECT_EQ(line_diff("old\n" + common + "old\n", "new\n" + common + "new\n"),
              "-old\n+new\n 1\n 2\n 3\n  ... 4 equal lines\n 8\n 9\n 10\n-old\n+new\n");
    // A run at the start of the text has no change before it, so only its last 3 lines stay and 7
    // are counted.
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

TEST(LineDiff, PastItsBoundShowsTheChangesUpToTheLastCommonLineThenCountsTheRest) {
    struct Row {
        const char* expected;
        const char* actual;
        std::size_t max_edits;
        const char* diff;
    };
    // The windows reach half of max_edits past the common start, so a bound of 4 gives 2 lines. In
    // the second row that compares "a b c" with "a B c", which leaves 1 expected line and 2 actual
    // ones to count. Where the windows share no line, as in "1 2" against "6 7", no edit is shown
    // and the count line stands alone.
    const Row rows[] = {
        // At the bound: the whole diff.
        {"a\nb\nc\n", "a\nB\nc\n", 2, " a\n-b\n+B\n c\n"},
        // One edit past it: the windows of 2 lines after "a" end in "c".
        {"a\nb\nc\nd\n", "a\nB\nc\nD\nE\n", 4,
         " a\n-b\n+B\n c\n"
         "  ... the diff stops here: 1 more line expected and 2 actual, past 4 edits\n"},
        // The windows' diff ends in "+4", which only the cut makes an addition: not shown.
        {"1\n2\n3\n4\n5\n6\n", "1\n3\n4\nX\nY\nZ\n", 4,
         " 1\n-2\n 3\n"
         "  ... the diff stops here: 3 more lines expected and 4 actual, past 4 edits\n"},
        {"1\n2\n3\n4\n5\n", "6\n7\n8\n9\n0\n", 4,
         "  ... the diff stops here: 5 more lines expected and 5 actual, past 4 edits\n"},
        {"", "x\ny\nz\n", 2,
         "  ... the diff stops here: 0 more lines expected and 3 actual, past 2 edits\n"},
        // The common lines before the cut are its context.
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\na\nb\nc\n", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nx\ny\nz\n", 4,
         "  ... 7 equal lines\n 8\n 9\n 10\n"
         "  ... the diff stops here: 3 more lines expected and 3 actual, past 4 edits\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(line_diff(row.expected, row.actual, false, row.max_edits), row.diff)
            << row.expected << " -> " << row.actual;
    }
}

// Drops the line feeds, unlike the splitting inside line_diff, so that the pieces can be compared
// with diff lines whose sign has been taken off.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        // Without the test for npos, end + 1 would wrap to 0 and the loop would never finish on a
        // last line that has no line feed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Long texts that differ in more than the bound among many equal lines, where the search is
// dearest: what is shown must be a diff of the leading lines of each side, and the count line
// must account for all the others.
TEST(LineDiff, ACutDiffIsADiffOfTheLeadingLinesAndCountsTheRest) {
    // The C++ standard fixes the sequence of mt19937 for a given seed, so each run sees the same
    // texts. Taking the remainder by 8 leaves only eight distinct lines, hence the many equal
    // ones.
    std::mt19937 random(7);
    std::string expected;
    std::string actual;
    for (int i = 0; i < 6000; ++i) {
        expected += std::to_string(random() % 8) + "\n";
        actual += std::to_string(random() % 8) + "\n";
    }
    const std::vector<std::string> a = split(expected);
    const std::vector<std::string> b = split(actual);
    const std::vector<std::string> shown = split(line_diff(expected, actual));
    // The reads of the last line further down need at least one line to be there.
    ASSERT_FALSE(shown.empty());
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t edits = 0;
    // Stops before the last line, which is the count line and is checked on its own after the
    // loop.
    for (std::size_t k = 0; k + 1 < shown.size(); ++k) {
        const std::string& line = shown[k];
        // No shown line can be mistaken for this one: the texts hold only digits, so a common line
        // is one space and a digit.
        if (line.starts_with("  ... ")) {
            const std::size_t count = std::stoul(line.substr(6));
            ASSERT_EQ(line, "  ... " + std::to_string(count) + " equal lines");
            // Skipped lines move both positions, and each pair must really be equal. Reading with
            // at() makes a count that runs past either text throw rather than read outside it.
            for (std::size_t n = 0; n < count; ++n) ASSERT_EQ(a.at(i++), b.at(j++)) << k;
            continue;
        }
        const std::string text = line.substr(1);
        // A removed or common line uses up a line of the expected text, an added or common one a
        // line of the actual text. Afterwards i and j are the numbers of lines the diff accounts
        // for on each side.
        if (line[0] != '+') {
            ASSERT_EQ(text, a.at(i++)) << k;
        }
        if (line[0] != '-') {
            ASSERT_EQ(text, b.at(j++)) << k;
        }
        edits += line[0] != ' ';
    }
    EXPECT_GT(edits, 0u);
    EXPECT_LE(edits, diff_max_edits);
    // The bound is spelled out as 1000 here, so this text has to change together with
    // diff_max_edits.
    EXPECT_EQ(shown.back(), "  ... the diff stops here: " + std::to_string(a.size() - i) +
                                " more lines expected and " + std::to_string(b.size() - j) +
                                " actual, past 1000 edits");
}

}  // namespace
}  // namespace golden
