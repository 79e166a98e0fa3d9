#include "snapshot/compare/masking.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <string_view>
#include <vector>

namespace golden {
namespace {

Masking masking_of(std::vector<RedactionLine> redactions, std::string root = "/src/tool") {
    auto made = Masking::create("/tmp/home.x1", std::move(root), redactions);
    if (const auto* problem = std::get_if<FileProblem>(&made)) {
        ADD_FAILURE() << problem->line << ": " << problem->problem;
        return std::get<Masking>(Masking::create("/tmp/home.x1", "/src/tool", {}));
    }
    return std::move(std::get<Masking>(made));
}

// The masked text, or the problem as "LINE: PROBLEM".
std::string applied(const Masking& masking, std::string_view bytes) {
    auto result = masking.apply(bytes);
    if (const auto* problem = std::get_if<FileProblem>(&result)) {
        return std::to_string(problem->line) + ": " + problem->problem;
    }
    return std::move(std::get<std::string>(result));
}

TEST(Masking, ReplacesTheHomeThenTheRootThenEachRedactionInOrder) {
    const Masking masking = masking_of({{"[ID]", "[0-9]{4}"}, {"[N]", "[0-9]+"}});
    EXPECT_EQ(applied(masking, "/tmp/home.x1/.zpa and /src/tool/target, id 1234, 56\n"),
              "[HOME]/.zpa and [ROOT]/target, id [ID], [N]\n");
    EXPECT_EQ(applied(masking, "nothing here"), "nothing here");
}

TEST(Masking, TheHomeGoesFirstWhenItLiesBelowTheRoot) {
    auto made = Masking::create("/src/tool/tmp/h", "/src/tool", {});
    EXPECT_EQ(applied(std::get<Masking>(made), "/src/tool/tmp/h/a /src/tool/b"),
              "[HOME]/a [ROOT]/b");
}

TEST(Masking, ATokenMeansItselfAndEmptyMatchesDoNotLoop) {
    EXPECT_EQ(applied(masking_of({{"[\\1]", "x"}}), "axb"), "a[\\1]b");
    EXPECT_EQ(applied(masking_of({{"[E]", "y*"}}), "ab"), "[E]a[E]b[E]");
}

TEST(Masking, TheRootSlashAloneIsNotMasked) {
    EXPECT_EQ(applied(masking_of({}, "/"), "/usr/bin"), "/usr/bin");
}

// The replacement loop must give what RE2's own global replacement gives, above all where it
// steps past an empty match: by a whole character, by one byte where the text is no UTF-8.
TEST(ReplaceMatches, GivesWhatGlobalReplaceGives) {
    const char* patterns[] = {
        "", "y*", "a*", "b*", "x*?", "a|", "ab", "a+", "^", "$", "(?m)^", "(?m)$", "(?m)^$",
        "\\b", "\\B", ".", "(?s).", "\\C", "[^a]", "\\pL*", "\\n*", "(?i)Ä?",
    };
    const std::string_view texts[] = {
        "",
        "abc",
        "abab",
        "aabba b",
        "a\nb\n\n",
        "caf\xC3\xA9 \xC3\x84" "a",
        "\xF0\x9F\x98\x80x\xE2\x82\xAC",
        // Invalid: stray bytes, a cut sequence, overlong, past U+10FFFF, a surrogate (which RE2's
        // decoder takes whole), a lead byte at the very end.
        "\xFF\xFE" "a\x80",
        "\xE2\x82" "a",
        "\xC0\x80\xE0\x80\x80",
        "\xF4\x90\x80\x80" "b",
        "\xED\xA0\x80x",
        "ab\xF0\x9F\x98",
        "a\xC3",
    };
    // A backslash in the token: GlobalReplace needs it doubled, the loop takes it as it is.
    const std::string_view token = "[T\\]";
    for (const char* pattern_text : patterns) {
        const re2::RE2 pattern(pattern_text);
        ASSERT_TRUE(pattern.ok()) << pattern_text;
        for (const std::string_view text : texts) {
            std::string expected(text);
            re2::RE2::GlobalReplace(&expected, pattern, "[T\\\\]");
            std::string actual(text);
            EXPECT_NE(replace_matches(actual, pattern, token, max_masked_size(text.size())),
                      Replaced::too_long);
            EXPECT_EQ(actual, expected) << "pattern " << pattern_text << " on "
                                        << testing::PrintToString(std::string(text));
        }
    }
}

TEST(ReplaceMatches, RefusesToGrowPastItsLimitAndLeavesTheTextAlone) {
    const re2::RE2 digit("[0-9]");
    std::string text = "a1b22";
    // Exactly at the limit: done.
    EXPECT_EQ(replace_matches(text, digit, "[D]", 11), Replaced::some);
    EXPECT_EQ(text, "a[D]b[D][D]");
    text = "a1b22";
    EXPECT_EQ(replace_matches(text, digit, "[D]", 10), Replaced::too_long);
    EXPECT_EQ(text, "a1b22");
}

TEST(Masking, ARedactionThatGrowsTheTextTooMuchIsAProblemOfItsLine) {
    // 100 KB with a long token between every two bytes would be about 100 times as long.
    const std::string token = "[" + std::string(98, 'W') + "]";
    const Masking masking = masking_of({{"[N]", "[0-9]+"}, {token, "x*"}});
    const std::string output(100'000, '.');
    EXPECT_EQ(applied(masking, output),
              "2: the redaction " + token + " x* makes the masked text longer than 1948576 "
              "bytes: 9 times the 100000 bytes it masks, and 1 MiB more");
    // The densest redaction a case means stays within it.
    const std::string digits(200'000, '7');
    EXPECT_EQ(applied(masking_of({{"[DIGIT]", "[0-9]"}}), digits).size(), 7 * digits.size());
}

TEST(Masking, APatternThatDoesNotCompileIsAProblemOfItsLine) {
    const std::vector<RedactionLine> redactions{{"[A]", "a"}, {"[B]", "(unclosed"}};
    const auto made = Masking::create("/h", "/r", redactions);
    ASSERT_TRUE(std::holds_alternative<FileProblem>(made));
    EXPECT_EQ(std::get<FileProblem>(made).line, 2u);
    const std::string& problem = std::get<FileProblem>(made).problem;
    EXPECT_TRUE(problem.starts_with("the pattern does not compile: ")) << problem;
    EXPECT_NE(problem.find("(unclosed"), std::string::npos) << problem;
    EXPECT_EQ(problem.find("(?m)"), std::string::npos) << "the file's own pattern: " << problem;
}

TEST(Masking, AnchorsMatchAtLineBoundariesAndEachMatchingRedactionIsFlagged) {
    const Masking masking =
        masking_of({{"[VERSION]", "^jq-.*$"}, {"[END]", "end$"}, {"[NEVER]", "zzz"}});
    std::vector<bool> matched(masking.redaction_count());
    const auto masked = masking.apply("jq-1.6\nsecond jq-1.7\nthe end\n", &matched);
    EXPECT_EQ(std::get<std::string>(masked), "[VERSION]\nsecond jq-1.7\nthe [END]\n");
    EXPECT_EQ(matched, (std::vector<bool>{true, true, false}));
    // Flags gather over several texts.
    (void)masking.apply("zzz", &matched);
    EXPECT_EQ(matched, (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace golden
