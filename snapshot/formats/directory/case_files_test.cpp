#include "snapshot/formats/directory/case_files.hpp"

#include <gtest/gtest.h>

namespace golden {
namespace {

using Runs = std::vector<Arguments>;

TEST(ArgsFile, GivesOneArgumentALineAndARunPerSeparator) {
    const std::pair<std::string_view, Runs> cases[] = {
        {"", {{}}},
        {"list\n", {{"list"}}},
        {"list", {{"list"}}},  // the last line feed is optional
        {"setup\nx y\n\n", {{"setup", "x y", ""}}},
        {"setup\nid\n---\nstop\nid\n", {{"setup", "id"}, {"stop", "id"}}},
        {"---\n", {{}, {}}},
        {" ---\n--- \n", {{" ---", "--- "}}},
        {"a\r\n", {{"a\r"}}},  // bytes as they are
    };
    for (const auto& [text, runs] : cases) {
        const auto parsed = parse_args(text);
        ASSERT_TRUE(std::holds_alternative<Runs>(parsed)) << text;
        EXPECT_EQ(std::get<Runs>(parsed), runs) << text;
    }
    EXPECT_EQ(std::get<FileProblem>(parse_args(std::string_view("a\nb\0c\n", 6))),
              (FileProblem{2, "an argument cannot hold a NUL byte"}));
}

TEST(EnvFile, GivesNamesAndValuesAndRefusesAnythingElseWithItsLine) {
    const auto parsed = parse_env("A=1\n_b2=x=y\nEMPTY=\n");
    ASSERT_TRUE(std::holds_alternative<EnvironmentLines>(parsed));
    EXPECT_EQ(std::get<EnvironmentLines>(parsed),
              (EnvironmentLines{{"A", "1"}, {"_b2", "x=y"}, {"EMPTY", ""}}));
    for (const std::string_view bad : {"A=1\nNOEQUALS\n", "A=1\n=x\n", "A=1\n1A=x\n",
                                       "A=1\nA B=x\n", "A=1\n\n"}) {
        const auto refused = parse_env(bad);
        ASSERT_TRUE(std::holds_alternative<FileProblem>(refused)) << bad;
        EXPECT_EQ(std::get<FileProblem>(refused).line, 2u) << bad;
    }
    EXPECT_EQ(std::get<FileProblem>(parse_env(std::string_view("A=\0\n", 4))).problem,
              "a value cannot hold a NUL byte");
}

TEST(RedactionsFile, GivesTokensWithTheirPatternsAndRefusesAnythingElseWithItsLine) {
    const auto parsed = parse_redactions("[ID] [0-9a-f]{8}\n[TIME] \\d+ ms\n");
    ASSERT_TRUE(std::holds_alternative<std::vector<RedactionLine>>(parsed));
    EXPECT_EQ(std::get<std::vector<RedactionLine>>(parsed),
              (std::vector<RedactionLine>{{"[ID]", "[0-9a-f]{8}"}, {"[TIME]", "\\d+ ms"}}));
    for (const std::string_view bad : {"[ID] x\nID x\n", "[ID] x\n[] x\n", "[ID] x\n[ID]x\n",
                                       "[ID] x\n[ID] \n", "[ID] x\n[ID\n", "[ID] x\n\n"}) {
        const auto refused = parse_redactions(bad);
        ASSERT_TRUE(std::holds_alternative<FileProblem>(refused)) << bad;
        EXPECT_EQ(std::get<FileProblem>(refused).line, 2u) << bad;
    }
}

}  // namespace
}  // namespace golden
