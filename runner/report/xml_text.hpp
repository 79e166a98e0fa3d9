#pragma once
// Text forms of the XML report. XML 1.0 allows no C0 control character other than tab, line feed
// and carriage return, not even inside CDATA or as a character reference, and neither U+FFFE nor
// U+FFFF; a report holding one is rejected whole. Both forms below therefore first decode the
// bytes as UTF-8 (invalid sequences become U+FFFD) and then replace each such character by a
// visible stand-in: a C0 control by its control picture (0x1B becomes U+241B), U+FFFE and U+FFFF
// by U+FFFD. Text without them keeps its bytes.

#include <string>
#include <string_view>

#include "runner/report/output.hpp"

namespace runner {

// Writes case output to `out` as a sequence of CDATA sections joined by "&#xA;" for its line
// feeds and "&#xD;" for its carriage returns, so the report stays on one line and reads back
// exactly. Inside a section "]]>" becomes "]]]]><![CDATA[>" and "<?" becomes "<]]><![CDATA[?". An
// empty section between two line feeds is left out, but the first and the last section are always
// written, so "a\nb\n" gives <![CDATA[a]]>&#xA;<![CDATA[b]]>&#xA;<![CDATA[]]>. Built line by
// line, so text that itself holds "<![CDATA[" before a line break is kept intact. The encoded text
// goes out in pieces (see piece_writer.hpp): a long output is never held encoded whole.
void write_xml_character_data(Sink& out, std::string_view output);

// A value for a double-quoted attribute: & < > " become entity references, line feed, carriage
// return and tab become character references so that they survive attribute normalisation.
std::string xml_attribute_value(std::string_view value);

}  // namespace runner
