// Encoded case output is well-formed XML character data that reads back as the output, apart from
// the characters XML forbids; attribute values hold no markup.

#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "runner/report/text_forms_test_support.hpp"
#include "runner/report/xml_text.hpp"

namespace {

// What an XML reader gets back: the text of each section and the line-break references.
std::string read_back(std::string_view encoded) {
    std::string text;
    while (!encoded.empty()) {
        if (encoded.starts_with("&#xA;") || encoded.starts_with("&#xD;")) {
            text += encoded[3] == 'A' ? '\n' : '\r';
            encoded.remove_prefix(5);
            continue;
        }
        fuzz::require(encoded.starts_with("<![CDATA["), "only sections and references");
        encoded.remove_prefix(9);
        const auto end = encoded.find("]]>");
        fuzz::require(end != std::string_view::npos, "every section is closed");
        const std::string_view section = encoded.substr(0, end);
        fuzz::require(section.find_first_of("\n\r") == std::string_view::npos,
                      "no raw line break inside a section");
        text += section;
        encoded.remove_prefix(end + 3);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string allowed = fuzz::xml_allowed(input);

    const std::string encoded = runner::xml_character_data(input);
    fuzz::require(platform::is_valid_utf8(encoded), "character data is well-formed");
    fuzz::require(fuzz::xml_allowed(encoded) == encoded, "no forbidden character");
    fuzz::require(read_back(encoded) == allowed, "output reads back");

    const std::string attribute = runner::xml_attribute_value(input);
    fuzz::require(attribute.find_first_of("<>\"\n\r\t") == std::string::npos,
                  "no markup or raw white space in an attribute");
    fuzz::require(fuzz::xml_allowed(attribute) == attribute, "no forbidden character");
    return 0;
}
