#pragma once
// Shared by the fuzz targets: a failed property stops the fuzzer with the input that broke it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/utf8.hpp"

namespace fuzz {

inline void require(bool property, const char* what) {
    if (!property) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// Characters XML 1.0 forbids, with their stand-ins: a C0 control other than tab, line feed and
// carriage return becomes its control picture, U+FFFE and U+FFFF become U+FFFD.
inline std::string xml_allowed(std::string_view bytes) {
    const std::string decoded = platform::decode_utf8_lossy(bytes);
    std::string allowed;
    for (std::size_t at = 0; at < decoded.size(); ++at) {
        const auto byte = static_cast<unsigned char>(decoded[at]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            allowed += "\xE2\x90";
            allowed += static_cast<char>(0x80 + byte);
        } else if (decoded.compare(at, 3, "\xEF\xBF\xBE") == 0 ||
                   decoded.compare(at, 3, "\xEF\xBF\xBF") == 0) {
            allowed += "\xEF\xBF\xBD";
            at += 2;
        } else {
            allowed += decoded[at];
        }
    }
    return allowed;
}

}  // namespace fuzz
