/*
 * Checks parse_decimal against a table of accepted and refused texts, then checks the wording that
 * reason_text gives for each error.
 */
#include "runner/cli/decimal.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

struct DecimalCase {
    std::string_view text;
    // Variants compare equal only when they hold the same alternative with equal contents, so an
    // error can never pass for a number.
    std::variant<std::uint64_t, DecimalError> expected;
};

TEST(Decimal, FollowsTheOneRule) {
    // The rows sit on the edges of the rule: 18446744073709551615 is the largest value that fits
    // and the next number up is too large. The row of thirty digits shows that leading zeros are
    // harmless, because the limit is on the value and not on the length.
    const DecimalCase cases[] = {
        {"0", std::uint64_t{0}},
        {"7", std::uint64_t{7}},
        {"+4", std::uint64_t{4}},
        {"0042", std::uint64_t{42}},
        {"18446744073709551615", std::uint64_t{18446744073709551615ULL}},
        {"+18446744073709551615", std::uint64_t{18446744073709551615ULL}},
        {"", DecimalError::empty},
        {"+", DecimalError::invalid_digit},
        {"-", DecimalError::invalid_digit},
        {"-5", DecimalError::invalid_digit},
        {"-0", DecimalError::invalid_digit},
        {"++5", DecimalError::invalid_digit},
        {" 5", DecimalError::invalid_digit},
        {"5 ", DecimalError::invalid_digit},
        {"1_000", DecimalError::invalid_digit},
        {"0x10", DecimalError::invalid_digit},
        {"\xd9\xa3", DecimalError::invalid_digit},  // a digit outside ASCII
        {"18446744073709551616", DecimalError::too_large},
        {"99999999999999999999", DecimalError::too_large},
        {"000000000000000000000000000001", std::uint64_t{1}},
    };
    for (const DecimalCase& c : cases) {
        // The quotes make empty text and stray spaces visible in a failure message.
        EXPECT_EQ(parse_decimal(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(Decimal, ReasonTexts) {
    EXPECT_EQ(reason_text(DecimalError::empty), "cannot parse integer from empty string");
    EXPECT_EQ(reason_text(DecimalError::invalid_digit), "invalid digit found in string");
    EXPECT_EQ(reason_text(DecimalError::too_large), "number too large to fit in target type");
}

}  // namespace
}  // namespace runner
