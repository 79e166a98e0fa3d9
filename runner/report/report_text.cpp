/*
 * Escapes text for a double-quoted value and writes a duration as decimal seconds. The escaper
 * repairs invalid UTF-8 first, then walks the text twice: the first pass adds up the escaped
 * length for one reservation, the second copies plain runs whole and puts escapes between them.
 * Both passes ask the same two helpers, so the computed size agrees with what is appended.
 */
#include "runner/report/report_text.hpp"

#include <array>
#include <charconv>

#include "platform/utf8.hpp"

namespace runner {

namespace {

bool needs_json_escape(unsigned char byte) {
    return byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F;
}

// The short escape of a byte, or nothing where it takes the \u00 form.
std::string_view short_json_escape(unsigned char byte) {
    switch (byte) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\f': return "\\f";
        case '\r': return "\\r";
        default: return {};
    }
}

}  // namespace

void append_json_escaped(std::string& escaped, std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    constexpr std::size_t tail_room = 64;
    std::string decoded;
    text = platform::well_formed_utf8(text, decoded);
    std::size_t size = text.size();
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (needs_json_escape(byte)) size += short_json_escape(byte).empty() ? 5 : 1;
    }
    escaped.reserve(escaped.size() + size + tail_room);
    std::size_t plain_from = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!needs_json_escape(byte)) continue;
        escaped.append(text.substr(plain_from, at - plain_from));
        // plain_from marks the first byte not yet written. Two escapes side by side leave an empty
        // run between them, which appends nothing.
        plain_from = at + 1;
        if (const std::string_view short_form = short_json_escape(byte); !short_form.empty()) {
            escaped.append(short_form);
        } else {
            escaped.append("\\u00");
            escaped += hex_digits[byte >> 4];
            escaped += hex_digits[byte & 0x0F];
        }
    }
    escaped.append(text.substr(plain_from));
}

std::string seconds_text(std::chrono::nanoseconds duration) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    // Whole seconds and remainder are converted apart, so 1500 ms becomes 1 + 500000000 / 1e9 =
    // 1.5.
    const auto rest = duration - whole;
    const double seconds =
        static_cast<double>(whole.count()) + static_cast<double>(rest.count()) / 1e9;
    // Fixed form without a precision is the shortest round-trip digits, never an exponent. A
    // duration in nanoseconds stays below 10^10 seconds and above 10^-9, so 32 places suffice.
    std::array<char, 32> buffer{};
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    return std::string(buffer.data(), written.ptr);
}

}  // namespace runner
