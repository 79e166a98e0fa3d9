/*
 * Checks the two text forms against tables of inputs and exact expected strings. The escaping
 * tests cover bytes that need an escape, alone and among plain ones, then multi-byte characters
 * and broken sequences. The duration test runs from zero to the largest nanosecond count, and a
 * failed row prints its input.
 */
#include "runner/report/report_text.hpp"
#include "runner/report/text_forms_test_support.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// The input is a std::string so that it can hold a zero byte: "\0"s has length one, while the same
// literal without the suffix would convert to an empty string.
struct TextCase {
    std::string input;
    std::string expected;
};

TEST(JsonEscaped, FollowsTheByteTable) {
    const TextCase cases[] = {
        {"gamma", "gamma"},
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\b", "\\b"},
        {"\t", "\\t"},
        {"\n", "\\n"},
        {"\f", "\\f"},
        {"\r", "\\r"},
        {"\0"s, "\\u0000"},
        {"\x01", "\\u0001"},
        {"\x0B", "\\u000b"},
        {"\x1B", "\\u001b"},
        {"\x1F", "\\u001f"},
        {"\x7F", "\\u007f"},
        {" ~/", " ~/"},
        {"C:\\tmp\\sample_cases.cpp", "C:\\\\tmp\\\\sample_cases.cpp"},
        {"say \"hi\"\tnow\x0B\x7F\n", "say \\\"hi\\\"\\tnow\\u000b\\u007f\\n"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(json_escaped(c.input), c.expected) << testing::PrintToString(c.input);
    }
}

// The encoded surrogate ED A0 80 yields three replacement characters, one per byte, and the quote
// after it is still escaped.
TEST(JsonEscaped, PassesUtf8UnchangedAndReplacesInvalidSequences) {
    const TextCase cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC2\x80\xC2\x9F", "\xC2\x80\xC2\x9F"},  // C1 controls are characters from 0x80 up
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xC3", "\xEF\xBF\xBD"},
        {"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\\\""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(json_escaped(c.input), c.expected) << testing::PrintToString(c.input);
    }
}

// The largest count is 9223372036.854775807 s, more digits than a double holds, so the shortest
// form that reads back ends in .854776.
TEST(SecondsText, IsTheShortestPlainDecimal) {
    const struct {
        std::chrono::nanoseconds duration;
        std::string expected;
    } cases[] = {
        {0ns, "0"},
        {1500ms, "1.5"},
        {100ms, "0.1"},
        {1ns, "0.000000001"},
        {123ns, "0.000000123"},
        {1234567891ns, "1.234567891"},
        {59s + 999999999ns, "59.999999999"},
        {2s, "2"},
        {72h, "259200"},
        {72h + 500ms, "259200.5"},
        {72h + 1ns, "259200.000000001"},
        {std::chrono::nanoseconds::max(), "9223372036.854776"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seconds_text(c.duration), c.expected) << c.duration.count() << " ns";
    }
}

}  // namespace
}  // namespace runner
