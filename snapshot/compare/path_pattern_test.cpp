/*
 * Checks which relative paths a text of patterns takes in and which lines its parser refuses. Most
 * tests go through one helper that parses the text and, if it is refused, records a failure and
 * hands back patterns that match nothing. The refusal test calls the parser itself, since there
 * the problem is the result under test. The last test needs no timer: a matcher that backtracks
 * through every split would simply not finish.
 */
#include "snapshot/compare/path_pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace golden {
namespace {

using namespace std::string_view_literals;

// The failure recorded here does not end the test, so a refused pattern fails its own row and the
// loop goes on to the next.
PathPatterns parsed(std::string_view text) {
    auto patterns = PathPatterns::parse(text);
    if (const auto* problem = std::get_if<FileProblem>(&patterns)) {
        ADD_FAILURE() << text << ": " << problem->line << ": " << problem->problem;
        return {};
    }
    // `std::get` on the named variant gives an lvalue, so without the move the patterns would be
    // copied out.
    return std::move(std::get<PathPatterns>(patterns));
}

TEST(PathPatterns, MatchNamesWithStarsAndWhatLiesBelowAMatch) {
    struct Case {
        std::string_view pattern;
        std::string_view path;
        bool matches;
    };
    const Case cases[] = {
        {"cache", "cache", true},
        {"cache", "cache/a/b", true},
        {"cache", "caches", false},
        {"cache", "cach", false},
        {"cache", "x/cache", false},
        {"a/b", "a", false},
        {"a/b", "a/b/c", true},
        {"a/b", "a/bc", false},
        {"*.log", "run.log", true},
        {"*.log", ".log", true},
        {"*.log", "run.log.gz", false},
        {"*.log", "logs/run.log", false},
        {"*", ".hidden/x", true},
        {"*", "", false},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYc/d", true},
        {"a*b*c", "acb", false},
        {"a*/b", "a/b", true},
        {"a*/b", "a/x/b", false},
        {"**", "", true},
        {"**", "any/depth/at/all", true},
        {"**/b", "b", true},
        {"**/b", "x/y/b/z", true},
        {"**/b", "x/yb", false},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/x/y", false},
        {"a/**/b", "b", false},
        {"a/**", "a", true},
        {"**/*.tmp", "deep/down/x.tmp", true},
        {"**/*.tmp/**/z", "q/r.tmp/s/z", true},
        {"a\\*b", "a\\xb", true},  // no escapes: a backslash is a character like any other
        {"[ab]?", "[ab]?", true},
        {"[ab]?", "ax", false},
    };
    for (const auto& [pattern, path, matches] : cases) {
        EXPECT_EQ(parsed(pattern).matches(path), matches) << pattern << " ~ " << path;
    }
}

TEST(PathPatterns, MatchWhenAnyLineMatchesAndNothingWhenThereAreNone) {
    // The final line feed ends the second pattern; were it to start a third, empty line, the
    // parser would refuse the text.
    const PathPatterns patterns = parsed("a\nb/*.x\n");
    EXPECT_FALSE(patterns.empty());
    EXPECT_TRUE(patterns.matches("a/c"));
    EXPECT_TRUE(patterns.matches("b/y.x"));
    EXPECT_FALSE(patterns.matches("b/y.z"));
    // An empty text holds no line at all, so it is accepted, unlike an empty line between two
    // others.
    for (const PathPatterns& none : {parsed(""), PathPatterns()}) {
        EXPECT_TRUE(none.empty());
        EXPECT_FALSE(none.matches("a"));
        EXPECT_FALSE(none.matches(""));
    }
}

TEST(PathPatterns, RefuseALineThatIsNoRelativePatternWithItsNumber) {
    // The NUL case needs its `sv` suffix: built from a plain literal, the view would stop at the
    // NUL and leave `a`, a valid pattern.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "an empty line: write one pattern a line"},
        {"/a", "the pattern starts with /: patterns are relative to the home"},
        {"/", "the pattern starts with /: patterns are relative to the home"},
        {"a/", "the pattern ends with /: a pattern that names a directory covers what lies below "
               "it without one"},
        {"a//b", "an empty name between two / in the pattern"},
        {".", "a name . or .. in the pattern: write the path without it"},
        {"a/../b", "a name . or .. in the pattern: write the path without it"},
        {"a/./b", "a name . or .. in the pattern: write the path without it"},
        {"a**", "** in the pattern is not a whole name: it stands for whole names only, as in "
                "a/**/b"},
        {"x/***", "** in the pattern is not a whole name: it stands for whole names only, as in "
                  "a/**/b"},
        {"a\0b"sv, "a pattern cannot hold a NUL byte"},
        {"a\r", "the line ends with a carriage return: save the file with plain line feeds"},
    };
    for (const auto& [line, problem] : cases) {
        // The refused line stands second, between two valid ones, so the expected 2 shows that
        // lines count from one and that the good line before it was passed.
        const std::string file = "ok/*\n" + std::string(line) + "\n...\n";
        const auto refused = PathPatterns::parse(file);
        ASSERT_TRUE(std::holds_alternative<FileProblem>(refused)) << line;
        EXPECT_EQ(std::get<FileProblem>(refused), (FileProblem{2, std::string(problem)})) << line;
    }
    // Names that only look like the refused ones are patterns.
    const PathPatterns look_alike = parsed("...\n.a/..b\na\rb\n");
    for (const std::string_view path : {"...", ".a/..b", "a\rb"}) {
        EXPECT_TRUE(look_alike.matches(path)) << path;
    }
}

TEST(PathPatterns, MatchInTimeThatDoesNotGrowExponentiallyWithTheStars) {
    // Trying every way to share the text among the stars would take years here.
    std::string names_pattern;
    std::string deep_path = "a";
    for (int i = 0; i < 30; ++i) names_pattern += "**/a/";
    for (int i = 0; i < 200; ++i) deep_path += "/a";
    EXPECT_FALSE(parsed(names_pattern + "b").matches(deep_path));
    EXPECT_TRUE(parsed(names_pattern + "a").matches(deep_path));

    std::string stars_pattern;
    // The same within one name: thirty `*a` and a `b` that 2000 letters `a` never supply.
    for (int i = 0; i < 30; ++i) stars_pattern += "*a";
    const std::string long_name(2000, 'a');
    EXPECT_FALSE(parsed(stars_pattern + "*b").matches(long_name));
    EXPECT_TRUE(parsed(stars_pattern + "*").matches(long_name));
}

}  // namespace
}  // namespace golden
