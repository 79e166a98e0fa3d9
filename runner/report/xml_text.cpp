#include "runner/report/xml_text.hpp"

#include "platform/utf8.hpp"

namespace runner {

namespace {

// Valid UTF-8 with every character that XML 1.0 forbids replaced by a visible stand-in.
std::string xml_allowed_text(std::string_view bytes) {
    const std::string decoded = platform::decode_utf8_lossy(bytes);
    std::string allowed;
    allowed.reserve(decoded.size());
    for (std::size_t at = 0; at < decoded.size(); ++at) {
        const auto byte = static_cast<unsigned char>(decoded[at]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            // U+2400 + byte, the control picture, is E2 90 (80 + byte) in UTF-8.
            allowed += "\xE2\x90";
            allowed += static_cast<char>(0x80 + byte);
        } else if (decoded.compare(at, 3, "\xEF\xBF\xBE") == 0 ||
                   decoded.compare(at, 3, "\xEF\xBF\xBF") == 0) {
            // U+FFFE or U+FFFF; in valid UTF-8 these bytes can only be that character.
            allowed += "\xEF\xBF\xBD";
            at += 2;
        } else {
            allowed += decoded[at];
        }
    }
    return allowed;
}

// Appends one section's text with "]]>" and "<?" split across sections, in one pass.
void append_section_text(std::string& encoded, std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 3, "]]>") == 0) {
            encoded += "]]]]><![CDATA[>";
            at += 2;
        } else if (text.compare(at, 2, "<?") == 0) {
            encoded += "<]]><![CDATA[?";
            at += 1;
        } else {
            encoded += text[at];
        }
    }
}

}  // namespace

std::string xml_character_data(std::string_view output) {
    const std::string text = xml_allowed_text(output);
    std::string encoded;
    encoded.reserve(text.size() + 16);
    std::string_view rest = text;
    for (bool first = true;; first = false) {
        // Line breaks go outside the sections as references: a reader would turn a raw carriage
        // return into a line feed.
        const std::size_t end = rest.find_first_of("\n\r");
        const bool last = end == std::string_view::npos;
        const std::string_view section = rest.substr(0, end);
        // An empty section between two line breaks carries nothing and is left out.
        if (first || last || !section.empty()) {
            encoded += "<![CDATA[";
            append_section_text(encoded, section);
            encoded += "]]>";
        }
        if (last) break;
        encoded += rest[end] == '\n' ? "&#xA;" : "&#xD;";
        rest.remove_prefix(end + 1);
    }
    return encoded;
}

std::string xml_attribute_value(std::string_view value) {
    const std::string text = xml_allowed_text(value);
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\n': escaped += "&#xA;"; break;
            case '\r': escaped += "&#xD;"; break;
            case '\t': escaped += "&#x9;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace runner
