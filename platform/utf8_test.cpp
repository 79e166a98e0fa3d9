/*
 * Checks validation, lossy decoding and sequence length against tables of byte strings, mainly at
 * the edges of the accepted ranges. Ill-formed input must fail validation and decode with one
 * replacement per maximal subpart; well-formed input must pass and come back byte for byte.
 */
#include "platform/utf8.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

// U+FFFD encoded in UTF-8, the replacement the decoder inserts.
const std::string R = "\xEF\xBF\xBD";

struct LossyCase {
    std::string input;
    std::string expected;
};

TEST(Utf8, ReplacesEachMaximalIllFormedSubpart) {
    // In the row starting with 61, F1 80 80 is cut off by E1, E1 80 by C2, and C2 by 62, giving
    // three replacements between "a" and "b". Literals are split after an escape, as in "\xC2"
    // "A", because the A would otherwise be read as another hex digit.
    const LossyCase cases[] = {
        {"\x80", R},
        {"\xBF\x80", R + R},
        {"\xC0\xAF", R + R},  // C0 and C1 never start a sequence
        {"\xC1\xBF", R + R},
        {"\xC2", R},  // truncated at the end of input
        {"\xC2" "A", R + "A"},
        {"\xE0\x80\x80", R + R + R},  // overlong: E0 needs A0..BF next
        {"\xE0\xA0", R},
        {"\xE1\x80" "A", R + "A"},
        {"\xED\xA0\x80", R + R + R},  // surrogate
        {"\xF0\x80\x80", R + R + R},  // F0 needs 90..BF next
        {"\xF0\x90\x80", R},
        {"\xF0\x90\x80" "A", R + "A"},
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF5\x80", R + R},
        {"\xFE\xFF", R + R},
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
        {"\xC3\xA9\xFF\xC3\xA9", "\xC3\xA9" + R + "\xC3\xA9"},
        {std::string(100, 'a') + "\x80" + "b", std::string(100, 'a') + R + "b"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_FALSE(is_valid_utf8(input)) << testing::PrintToString(input);
        EXPECT_EQ(decode_utf8_lossy(input), expected) << testing::PrintToString(input);
    }
}

TEST(Utf8, WellFormedViewCopiesOnlyIllFormedInput) {
    std::string storage;
    const std::string well_formed = "caf\xC3\xA9";
    const std::string_view kept = well_formed_utf8(well_formed, storage);
    // Equal pointers, not just equal text, prove that nothing was copied.
    EXPECT_EQ(kept.data(), well_formed.data());
    EXPECT_TRUE(storage.empty());

    const std::string ill_formed = "a\xFF" "b";
    const std::string_view decoded = well_formed_utf8(ill_formed, storage);
    EXPECT_EQ(decoded, "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(decoded.data(), storage.data());
}

TEST(Utf8, KeepsWellFormedInputUnchanged) {
    std::string long_mixed;
    for (int i = 0; i < 1000; ++i) {
        // Each round adds 21 bytes, mixing ASCII with sequences of two, three and four bytes, so
        // the fast ASCII skip is entered and left repeatedly.
        long_mixed += "plain text \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 ";
    }
    // The embedded NUL needs an explicit length of 10, or the string would end after "nul".
    const std::string cases[] = {
        "",
        "ascii only",
        std::string("nul\0inside", 10),
        "\xC2\x80",          // U+0080
        "\xDF\xBF",          // U+07FF
        "\xE0\xA0\x80",      // U+0800
        "\xED\x9F\xBF",      // U+D7FF, just below the surrogates
        "\xEE\x80\x80",      // U+E000, just above them
        "\xEF\xBF\xBF",      // U+FFFF
        "\xF0\x90\x80\x80",  // U+10000
        "\xF4\x8F\xBF\xBF",  // U+10FFFF
        long_mixed,
    };
    for (const std::string& input : cases) {
        EXPECT_TRUE(is_valid_utf8(input)) << testing::PrintToString(input);
        EXPECT_EQ(decode_utf8_lossy(input), input) << testing::PrintToString(input);
    }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Utf8, SequenceLengthIsThatOfTheWellFormedSequenceAtTheStartOrZero) {
    // Bytes after the first sequence do not count, so C3 A9 followed by "x" gives 2, while the
    // truncated E2 82 gives 0.
    const std::pair<std::string_view, std::size_t> table[] = {
        {"", 0},           {"a", 1},          {"\xC3\xA9x", 2},     {"\xE2\x82\xAC", 3},
        {"\xF0\x9F\x98\x80", 4}, {"\xFF", 0}, {"\xC3", 0},          {"\xE2\x82", 0},
        {"\xC0\xAF", 0},   {"\xED\xA0\x80", 0}};
    for (const auto& [bytes, length] : table) {
        EXPECT_EQ(utf8_sequence_length(bytes), length) << testing::PrintToString(std::string(bytes));
    }
}

}  // namespace
}  // namespace platform
