#include "runner/report/report_text.hpp"

#include <array>
#include <charconv>

#include "platform/utf8.hpp"

namespace runner {

std::string json_escaped(std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    const std::string decoded = platform::decode_utf8_lossy(text);
    std::string escaped;
    escaped.reserve(decoded.size());
    for (const char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case 0x22: escaped += "\\\""; break;
            case 0x5C: escaped += "\\\\"; break;
            case 0x08: escaped += "\\b"; break;
            case 0x09: escaped += "\\t"; break;
            case 0x0A: escaped += "\\n"; break;
            case 0x0C: escaped += "\\f"; break;
            case 0x0D: escaped += "\\r"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    escaped += "\\u00";
                    escaped += hex_digits[byte >> 4];
                    escaped += hex_digits[byte & 0x0F];
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

std::string seconds_text(std::chrono::nanoseconds duration) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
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
