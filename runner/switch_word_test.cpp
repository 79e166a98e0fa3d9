/*
 * Checks parse_switch against a table of words for on, off and neither.
 */
#include "runner/switch_word.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace runner {
namespace {

TEST(Switch, TakesTheUsualWordsInAnyCaseAndNothingElse) {
    // The " 1" row pins that spaces are not trimmed, and "\xff" that a non-ASCII byte is simply no
    // match.
    const std::pair<std::string_view, std::optional<bool>> cases[] = {
        {"1", true},      {"true", true},    {"YES", true},    {"On", true},
        {"", false},      {"0", false},      {"False", false}, {"no", false},
        {"OFF", false},   {"2", std::nullopt}, {" 1", std::nullopt}, {"y", std::nullopt},
        {"enable", std::nullopt}, {"\xff", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_switch(text), value) << text;
}

}  // namespace
}  // namespace runner
