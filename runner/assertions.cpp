/*
 * Compares values and, on a difference, builds the failure text and hands it to fail() with the
 * caller's position. Integers go through equality_failure_message, while byte strings are written
 * straight into one buffer sized beforehand. The overloads without mismatches forward to the
 * fuller ones with an empty list.
 */
#include "runner/assertions.hpp"

#include <algorithm>

#include "runner/failure.hpp"

namespace runner {

namespace {

// The differing indents line up the colons of the two labels.
constexpr std::string_view left_label = "\n  left: ";
constexpr std::string_view right_label = "\n right: ";

std::size_t digit_count(unsigned char byte) { return byte >= 100 ? 3 : byte >= 10 ? 2 : 1; }

// Must agree exactly with write_display, which writes without checking bounds. For n bytes, two
// brackets and n - 1 two-character separators make 2n; "ok\n" takes 6 + 3 + 3 + 2 = 14, the length
// of "[111, 107, 10]".
std::size_t display_size(std::string_view bytes) {
    std::size_t size = bytes.empty() ? 2 : 2 * bytes.size();  // brackets and separators
    for (const char byte : bytes) size += digit_count(static_cast<unsigned char>(byte));
    return size;
}

// Writes the display of `bytes` at `out`, which has room for display_size(bytes) characters.
char* write_display(char* out, std::string_view bytes) {
    *out++ = '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) {
            *out++ = ',';
            *out++ = ' ';
        }
        // Plain char may be signed, in which case 0xFF would otherwise count as -1 instead of 255.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 100) *out++ = static_cast<char>('0' + byte / 100);
        // Tests the whole byte, not the tens digit, so a zero in the middle is kept: 105 gives 1,
        // then 10 % 10 = 0, then 5.
        if (byte >= 10) *out++ = static_cast<char>('0' + byte / 10 % 10);
        *out++ = static_cast<char>('0' + byte % 10);
    }
    *out++ = ']';
    return out;
}

char* write_text(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

std::string heading(std::optional<std::string_view> message) {
    std::string text = "assertion `left == right` failed";
    // A message that is present but empty still adds ": ".
    if (message) {
        text += ": ";
        text += *message;
    }
    return text;
}

}  // namespace

std::string equality_failure_message(std::string_view left_display, std::string_view right_display,
                                     std::optional<std::string_view> message) {
    std::string text = heading(message);
    text += left_label;
    text += left_display;
    text += right_label;
    text += right_display;
    return text;
}

void assert_equal(std::int64_t left, std::int64_t right, std::optional<std::string_view> message,
                  SourcePosition where) {
    // Passes `where` on explicitly; the default argument would record this line instead of the
    // caller's.
    assert_equal(left, right, message, {}, where);
}

void assert_equal(std::int64_t left, std::int64_t right, std::optional<std::string_view> message,
                  std::vector<Mismatch> mismatches, SourcePosition where) {
    if (left != right) {
        fail(equality_failure_message(std::to_string(left), std::to_string(right), message),
             std::move(mismatches), where);
    }
}

void assert_equal_bytes(std::string_view left, std::string_view right,
                        std::optional<std::string_view> message, SourcePosition where) {
    assert_equal_bytes(left, right, message, {}, where);
}

void assert_equal_bytes(std::string_view left, std::string_view right,
                        std::optional<std::string_view> message, std::vector<Mismatch> mismatches,
                        SourcePosition where) {
    // Compares length and content, so embedded NUL bytes count.
    if (left == right) return;
    // The displays of a large output run to hundreds of megabytes: the message is sized first
    // and written once, with no display built apart from it.
    std::string text = heading(message);
    const std::size_t start = text.size();
    text.resize(start + left_label.size() + display_size(left) + right_label.size() + display_size(right));
    // The pointer is taken only after the resize, which may move the buffer. The four writes then
    // fill exactly the space added behind the heading.
    char* out = write_text(text.data() + start, left_label);
    out = write_display(out, left);
    out = write_text(out, right_label);
    write_display(out, right);
    fail(std::move(text), std::move(mismatches), where);
}

void assert_that(bool condition, std::string_view condition_text, SourcePosition where) {
    if (!condition) {
        fail("assertion failed: " + std::string(condition_text), where);
    }
}

}  // namespace runner
