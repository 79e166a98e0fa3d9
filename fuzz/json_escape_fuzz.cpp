// Escaped event-stream text holds no raw control byte and unescapes to the decoded input.

#include <cstdint>

#include "fuzz/fuzz_support.hpp"
#include "runner/report/text_forms_test_support.hpp"

namespace {

// Reverses the escaping one sequence at a time and aborts on any form outside the accepted set, so
// it checks the grammar as well as the content.
std::string unescape(std::string_view escaped) {
    std::string text;
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        if (escaped[at] != '\\') {
            text += escaped[at];
            continue;
        }
        // Must come before the switch, which steps onto the next character without a check of its
        // own.
        fuzz::require(at + 1 < escaped.size(), "no dangling backslash");
        switch (escaped[++at]) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case 'b': text += '\b'; break;
            case 't': text += '\t'; break;
            case 'n': text += '\n'; break;
            case 'f': text += '\f'; break;
            case 'r': text += '\r'; break;
            case 'u':
                fuzz::require(at + 4 < escaped.size() && escaped.substr(at + 1, 2) == "00",
                              "unicode escapes are \\u00XX");
                text += static_cast<char>(std::stoi(std::string(escaped.substr(at + 3, 2)), nullptr, 16));
                at += 4;
                break;
            default: fuzz::require(false, "only known escapes");
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string escaped = runner::json_escaped(input);
    for (const char c : escaped) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the range check
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        fuzz::require(byte >= 0x20 && byte != 0x7F, "no raw control byte");
    }
    fuzz::require(platform::is_valid_utf8(escaped), "escaped text is well-formed");
    for (std::size_t quote = escaped.find('"'); quote != std::string::npos;
         quote = escaped.find('"', quote + 1)) {
        // An odd run of backslashes escapes the quote; with an even run, as in \\", the
        // backslashes pair off and leave the quote bare.
        std::size_t backslashes = 0;
        while (backslashes < quote && escaped[quote - 1 - backslashes] == '\\') ++backslashes;
        fuzz::require(backslashes % 2 == 1, "every double quote is escaped");
    }
    // Compared with the decoded input because ill-formed bytes cannot come back unchanged.
    fuzz::require(unescape(escaped) == platform::decode_utf8_lossy(input),
                  "unescaping gives the decoded input back");
    return 0;
}
