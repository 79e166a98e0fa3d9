/*
 * Checks the CDATA and attribute encodings against literal expectations and, for CDATA, against
 * two helpers. four_pass_form builds the encoding by plain replacement over the whole text, and
 * read_back undoes it as a reader would. The first matches the tested code only on text without
 * carriage returns, forbidden characters or a section start right before a line feed, so tests
 * with such text use literals and read_back instead.
 */
#include "runner/report/xml_text.hpp"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "runner/report/test_sinks.hpp"
#include "runner/report/text_forms_test_support.hpp"

namespace runner {
namespace {

using namespace std::string_literals;

struct TextCase {
    std::string input;
    std::string expected;
};

// The plain four-pass form: four replacements over the whole text, then one wrapping section.
std::string four_pass_form(std::string text) {
    // The search goes on behind the inserted text. The replacement for a section end holds a
    // section end itself, so starting again at the same place would never finish.
    const auto replace_all = [&text](std::string_view from, std::string_view to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    };
    // The order matters: section ends are split before line feeds bring in section ends of their
    // own, which must stay whole. The last pass drops the empty sections between neighbouring line
    // feeds; the outer section is added after it, so an empty first or last section stays.
    replace_all("]]>", "]]]]><![CDATA[>");
    replace_all("<?", "<]]><![CDATA[?");
    replace_all("\n", "]]>&#xA;<![CDATA[");
    replace_all("<![CDATA[]]>", "");
    return "<![CDATA[" + text + "]]>";
}

// What a reader of the document gets back: the contents of the sections and the line breaks.
std::string read_back(std::string_view encoded) {
    std::string text;
    while (!encoded.empty()) {
        // References count only outside sections; inside one, the same characters are taken as its
        // text by the branch below. The character at index 3 tells A from D.
        if (encoded.starts_with("&#xA;") || encoded.starts_with("&#xD;")) {
            text += encoded[3] == 'A' ? '\n' : '\r';
            encoded.remove_prefix(5);
        } else if (encoded.starts_with("<![CDATA[")) {
            encoded.remove_prefix(9);
            const auto end = encoded.find("]]>");
            if (end == std::string_view::npos) throw std::runtime_error("unterminated section");
            text += encoded.substr(0, end);
            encoded.remove_prefix(end + 3);
        } else {
            throw std::runtime_error("stray text: " + std::string(encoded));
        }
    }
    return text;
}

TEST(XmlCharacterData, WritesSectionsJoinedByLineFeedReferences) {
    const TextCase cases[] = {
        {"a\nb\n", "<![CDATA[a]]>&#xA;<![CDATA[b]]>&#xA;<![CDATA[]]>"},
        {"\na", "<![CDATA[]]>&#xA;<![CDATA[a]]>"},
        {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
        {"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
        {"<?", "<![CDATA[<]]><![CDATA[?]]>"},
        {"a]]>b<?c", "<![CDATA[a]]]]><![CDATA[>b<]]><![CDATA[?c]]>"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(xml_character_data(c.input), c.expected) << testing::PrintToString(c.input);
    }
}

TEST(XmlCharacterData, EqualsTheFourPassFormAndReadsBack) {
    const std::string texts[] = {
        "", "a", "\n", "\n\n", "a\nb\n", "\na", "a\n\nb", "a\n\n\n", "]]>", "<?",
        "]]]>>", "<<??", "]]>\n", "\n]]>", "<?\n<?", "x]]>y\n<?z\n\n\n]]>\n",
        "<![CDATA[]]>", "<![CDATA[]]>\n", "say \"hi\" & <b>\n\ttab",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(xml_character_data(text), four_pass_form(text)) << testing::PrintToString(text);
        EXPECT_EQ(read_back(xml_character_data(text)), text) << testing::PrintToString(text);
    }
}

TEST(XmlCharacterData, KeepsSectionStartBeforeLineFeed) {
    // The four-pass form gives <![CDATA[x&#xA;<![CDATA[y]]> here: the original "<![CDATA[" is
    // taken for an empty section and removed, and the line feed turns into literal text.
    EXPECT_EQ(xml_character_data("x<![CDATA[\ny"), "<![CDATA[x<![CDATA[]]>&#xA;<![CDATA[y]]>");
    for (const std::string text : {"x<![CDATA[\ny", "<![CDATA[\n", "<![CDATA[\n\n<![CDATA[\n]]>"}) {
        EXPECT_EQ(read_back(xml_character_data(text)), text) << testing::PrintToString(text);
    }
}

// A reader turns a raw carriage return into a line feed, so it goes outside the sections.
TEST(XmlCharacterData, WritesCarriageReturnsAsReferences) {
    // The section between the carriage return and the line feed is empty and neither first nor
    // last, so the two references stand side by side. The empty one after the final carriage
    // return is written because it is the last.
    EXPECT_EQ(xml_character_data("a\r\nb\r"), "<![CDATA[a]]>&#xD;&#xA;<![CDATA[b]]>&#xD;<![CDATA[]]>");
    EXPECT_EQ(xml_character_data("\rx"), "<![CDATA[]]>&#xD;<![CDATA[x]]>");
    for (const std::string text : {"a\r\nb\r", "\r\r\n<![CDATA[\r]]>\r"}) {
        EXPECT_EQ(read_back(xml_character_data(text)), text) << testing::PrintToString(text);
    }
}

// A lone 0xFF byte is not UTF-8 and decodes to U+FFFD first. U+FFFC shares its first two bytes
// with U+FFFE yet passes unchanged, so the match must cover the full three bytes.
TEST(XmlCharacterData, ReplacesCharactersXmlForbids) {
    const TextCase cases[] = {
        {"\x1B[31mred\x1B[0m", "<![CDATA[\xE2\x90\x9B[31mred\xE2\x90\x9B[0m]]>"},
        {"\0"s, "<![CDATA[\xE2\x90\x80]]>"},
        {"\x01\x08\x0B\x0C\x0E\x1F", "<![CDATA[\xE2\x90\x81\xE2\x90\x88\xE2\x90\x8B\xE2\x90\x8C\xE2\x90\x8E\xE2\x90\x9F]]>"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", "<![CDATA[\xEF\xBF\xBD\xEF\xBF\xBD]]>"},
        {"a\xFF" "b", "<![CDATA[a\xEF\xBF\xBD" "b]]>"},
        // Allowed as they are: tab, DEL, C1 controls, U+FFFD, other non-ASCII.
        {"\t\x7F\xC2\x85\xEF\xBF\xBD\xEF\xBF\xBC\xC3\xA9", "<![CDATA[\t\x7F\xC2\x85\xEF\xBF\xBD\xEF\xBF\xBC\xC3\xA9]]>"},
        {"\x0B\n\x0B", "<![CDATA[\xE2\x90\x8B]]>&#xA;<![CDATA[\xE2\x90\x8B]]>"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(xml_character_data(c.input), c.expected) << testing::PrintToString(c.input);
    }
}

TEST(XmlCharacterData, WritesALongOutputInPiecesThatJoinToTheWholeForm) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line ]]> and <? with \x1B\n";
    text += std::string(300000, 'p');  // one plain run longer than a piece
    testing_support::RecordingSink sink;

    write_xml_character_data(sink, text);

    // Encoding grows a 23-byte line to 65 bytes, so 20000 lines make 1.3 million bytes. In pieces
    // of at most 64 KiB that takes about 20 writes, well above the bound.
    EXPECT_GT(sink.writes.size(), 10u);
    EXPECT_EQ(sink.text(), xml_character_data(text));
    // The escape does not come back as it was: the reader gets its control picture, so the
    // expectation makes the same replacement first.
    EXPECT_EQ(read_back(sink.text()), std::regex_replace(text, std::regex("\x1B"), "\xE2\x90\x9B"));
    for (const std::string& piece : sink.writes) {
        EXPECT_TRUE(piece.size() <= 64 * 1024 || piece == std::string(300000, 'p')) << piece.size();
    }

    testing_support::RecordingSink short_sink;
    write_xml_character_data(short_sink, "a\nb");
    EXPECT_EQ(short_sink.writes, std::vector<std::string>{"<![CDATA[a]]>&#xA;<![CDATA[b]]>"});
}

// The apostrophe stays as it is, since values stand between double quotes. XML allows a raw tab,
// but a reader would turn it into a space, so it becomes a reference.
TEST(XmlAttributeValue, EscapesMarkupAndWhiteSpaceAndReplacesForbiddenCharacters) {
    const TextCase cases[] = {
        {"delta", "delta"},
        {"panicked after reporting success", "panicked after reporting success"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
        {"one\ntwo\rthree\tfour", "one&#xA;two&#xD;three&#x9;four"},
        {"\x1B\0"s, "\xE2\x90\x9B\xE2\x90\x80"},
        {"caf\xC3\xA9\xFF", "caf\xC3\xA9\xEF\xBF\xBD"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(xml_attribute_value(c.input), c.expected) << testing::PrintToString(c.input);
    }
}

}  // namespace
}  // namespace runner
