#pragma once
// Whole-string forms of the report's text encodings, for tests and fuzz targets: the reports
// themselves append or stream the encoded text instead.

#include <string>
#include <string_view>

#include "runner/report/output.hpp"
#include "runner/report/report_text.hpp"
#include "runner/report/xml_text.hpp"

namespace runner {

// `text` as the inside of a double-quoted value of the event stream (see append_json_escaped).
inline std::string json_escaped(std::string_view text) {
    std::string escaped;
    append_json_escaped(escaped, text);
    return escaped;
}

// Case output as XML character data (see write_xml_character_data).
inline std::string xml_character_data(std::string_view output) {
    StringSink text;
    write_xml_character_data(text, output);
    return text.text();
}

}  // namespace runner
