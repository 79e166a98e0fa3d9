#include "runner/assertions.hpp"

#include "runner/failure.hpp"

namespace runner {

std::string display_bytes(std::string_view bytes) {
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ", ";
        text += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    text += ']';
    return text;
}

std::string equality_failure_message(std::string_view left_display, std::string_view right_display,
                                     std::optional<std::string_view> message) {
    std::string text = "assertion `left == right` failed";
    if (message) {
        text += ": ";
        text += *message;
    }
    text += "\n  left: ";
    text += left_display;
    text += "\n right: ";
    text += right_display;
    return text;
}

void assert_equal(std::int64_t left, std::int64_t right, std::optional<std::string_view> message,
                  SourcePosition where) {
    if (left != right) {
        fail(equality_failure_message(std::to_string(left), std::to_string(right), message), where);
    }
}

void assert_equal_bytes(std::string_view left, std::string_view right,
                        std::optional<std::string_view> message, SourcePosition where) {
    if (left != right) {
        fail(equality_failure_message(display_bytes(left), display_bytes(right), message), where);
    }
}

void assert_that(bool condition, std::string_view condition_text, SourcePosition where) {
    if (!condition) {
        fail("assertion failed: " + std::string(condition_text), where);
    }
}

}  // namespace runner
