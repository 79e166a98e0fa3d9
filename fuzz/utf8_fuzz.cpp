// The lossy decoder always yields well-formed text and leaves well-formed input unchanged.

#include <cstdint>

#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = platform::decode_utf8_lossy(input);
    fuzz::require(platform::is_valid_utf8(decoded), "decoded text is well-formed");
    // Holds because replacement characters are themselves well-formed, so a second pass has
    // nothing left to replace.
    fuzz::require(platform::decode_utf8_lossy(decoded) == decoded, "decoding is idempotent");
    if (platform::is_valid_utf8(input)) {
        fuzz::require(decoded == input, "well-formed input passes unchanged");
    } else {
        // These three bytes are U+FFFD in UTF-8. The search accepts one anywhere, without tying it
        // to the position of the bad bytes.
        fuzz::require(decoded.find("\xEF\xBF\xBD") != std::string::npos,
                      "ill-formed input gets a replacement character");
    }
    return 0;
}
