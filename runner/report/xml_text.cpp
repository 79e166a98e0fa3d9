#include "runner/report/xml_text.hpp"

#include "platform/utf8.hpp"
#include "runner/report/piece_writer.hpp"

namespace runner {

namespace {

// The visible stand-in for a character that XML 1.0 forbids: a C0 control other than tab, line
// feed and carriage return becomes its control picture, U+FFFE and U+FFFF become U+FFFD.
struct StandIn {
    std::size_t replaced = 0;  // bytes of the forbidden character; 0 where the text is allowed
    char bytes[3] = {};

    std::string_view text() const { return {bytes, 3}; }
};

// The stand-in for the character at `at` of well-formed UTF-8 text.
StandIn stand_in_at(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
        // U+2400 + byte, the control picture, is E2 90 (80 + byte) in UTF-8.
        return {1, {'\xE2', '\x90', static_cast<char>(0x80 + byte)}};
    }
    if (byte == 0xEF && (text.compare(at, 3, "\xEF\xBF\xBE") == 0 ||
                         text.compare(at, 3, "\xEF\xBF\xBF") == 0)) {
        // In valid UTF-8 these bytes can only be U+FFFE or U+FFFF.
        return {3, {'\xEF', '\xBF', '\xBD'}};
    }
    return {};
}

// Adds one section's text, which holds no line break, in one pass: each character that XML
// forbids becomes its stand-in, and "]]>" and "<?" are split across sections.
void add_section_text(PieceWriter& encoded, std::string_view text) {
    std::size_t plain_from = 0;
    const auto replace = [&](std::size_t at, std::size_t length, std::string_view by) {
        encoded.add(text.substr(plain_from, at - plain_from));
        encoded.add(by);
        plain_from = at + length;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (const StandIn stand_in = stand_in_at(text, at); stand_in.replaced != 0) {
            replace(at, stand_in.replaced, stand_in.text());
            at += stand_in.replaced - 1;
        } else if (byte == ']' && text.compare(at, 3, "]]>") == 0) {
            replace(at, 3, "]]]]><![CDATA[>");
            at += 2;
        } else if (byte == '<' && text.compare(at, 2, "<?") == 0) {
            replace(at, 2, "<]]><![CDATA[?");
            at += 1;
        }
    }
    encoded.add(text.substr(plain_from));
}

}  // namespace

void write_xml_character_data(Sink& out, std::string_view output) {
    std::string decoded;
    std::string_view rest = platform::well_formed_utf8(output, decoded);
    PieceWriter encoded(out);
    for (bool first = true;; first = false) {
        // Line breaks go outside the sections as references: a reader would turn a raw carriage
        // return into a line feed.
        const std::size_t end = rest.find_first_of("\n\r");
        const bool last = end == std::string_view::npos;
        const std::string_view section = rest.substr(0, end);
        // An empty section between two line breaks carries nothing and is left out.
        if (first || last || !section.empty()) {
            encoded.add("<![CDATA[");
            add_section_text(encoded, section);
            encoded.add("]]>");
        }
        if (last) break;
        encoded.add(rest[end] == '\n' ? "&#xA;" : "&#xD;");
        rest.remove_prefix(end + 1);
    }
    encoded.flush();
}

std::string xml_attribute_value(std::string_view value) {
    std::string decoded;
    const std::string_view text = platform::well_formed_utf8(value, decoded);
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (const StandIn stand_in = stand_in_at(text, at); stand_in.replaced != 0) {
            escaped += stand_in.text();
            at += stand_in.replaced - 1;
            continue;
        }
        switch (text[at]) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\n': escaped += "&#xA;"; break;
            case '\r': escaped += "&#xD;"; break;
            case '\t': escaped += "&#x9;"; break;
            default: escaped += text[at];
        }
    }
    return escaped;
}

}  // namespace runner
