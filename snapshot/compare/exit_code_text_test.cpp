/*
 * Checks parse_exit_code through two tables: texts that must give a number, and texts that must be
 * refused for one particular reason. Each row first asserts which alternative the result holds,
 * since std::get throws on the other one.
 */
#include "snapshot/compare/exit_code_text.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace golden {
namespace {

TEST(ExitCodeFile, AcceptsOneSignedDecimalWithinSurroundingWhiteSpace) {
    // The rows cover both ends of the int32 range. The smallest value is written as a subtraction
    // because 2147483648 does not fit an int, so negating that literal would not give an int.
    const std::pair<std::string_view, std::int32_t> cases[] = {
        {"0\n", 0},
        {"0\r\n", 0},
        {" -1 ", -1},
        {"+2", 2},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"\u00A0\u30003\u2029", 3},  // non-ASCII white space counts too
        {"\t\v\f 42\n\n", 42},
        {" \u00A0\t\u3000 5\n\u2029 \r\n", 5},  // the two kinds mixed
    };
    for (const auto& [text, value] : cases) {
        const auto parsed = parse_exit_code(text);
        ASSERT_TRUE(std::holds_alternative<std::int32_t>(parsed)) << text;
        EXPECT_EQ(std::get<std::int32_t>(parsed), value) << text;
    }
}

TEST(ExitCodeFile, RefusesEverythingElseWithItsReason) {
    // Twenty nines would not fit 64 bits either, so that row also shows that the range check comes
    // before the sum can overflow.
    const std::pair<std::string_view, ExitCodeError> cases[] = {
        {"", ExitCodeError::empty},
        {" \n\t", ExitCodeError::empty},
        {"+", ExitCodeError::invalid_digit},
        {"-", ExitCodeError::invalid_digit},
        {"1 2", ExitCodeError::invalid_digit},
        {"0x1", ExitCodeError::invalid_digit},
        {"1.0", ExitCodeError::invalid_digit},
        {"+-1", ExitCodeError::invalid_digit},
        {"\xEF\xBB\xBF" "0", ExitCodeError::invalid_digit},  // a byte-order mark is no white space
        {"2147483648", ExitCodeError::above_range},
        {"99999999999999999999", ExitCodeError::above_range},
        {"-2147483649", ExitCodeError::below_range},
    };
    for (const auto& [text, error] : cases) {
        const auto parsed = parse_exit_code(text);
        ASSERT_TRUE(std::holds_alternative<ExitCodeError>(parsed)) << text;
        EXPECT_EQ(std::get<ExitCodeError>(parsed), error) << text;
    }
}

}  // namespace
}  // namespace golden
