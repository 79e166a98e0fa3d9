#include "platform/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

struct Sequence {
    std::size_t length;  // of the well-formed sequence, or of the maximal ill-formed subpart
    bool well_formed;
};

// Reads the sequence that starts at `at` (which must be inside `bytes`). The accepted byte ranges
// are those of the well-formed UTF-8 table: they exclude overlong forms, surrogates and code
// points above U+10FFFF already at the second byte, so an ill-formed sequence ends at the first
// byte that cannot continue it.
Sequence read_sequence(std::string_view bytes, std::size_t at) {
    const auto byte_at = [&](std::size_t offset) { return static_cast<unsigned char>(bytes[at + offset]); };
    const unsigned char lead = byte_at(0);
    if (lead < 0x80) {
        return {1, true};
    }
    std::size_t needed = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3;
        if (lead == 0xE0) {
            second_low = 0xA0;
        } else if (lead == 0xED) {
            second_high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4;
        if (lead == 0xF0) {
            second_low = 0x90;
        } else if (lead == 0xF4) {
            second_high = 0x8F;
        }
    } else {
        return {1, false};
    }
    for (std::size_t offset = 1; offset < needed; ++offset) {
        if (at + offset >= bytes.size()) {
            return {offset, false};
        }
        const unsigned char low = offset == 1 ? second_low : 0x80;
        const unsigned char high = offset == 1 ? second_high : 0xBF;
        const unsigned char next = byte_at(offset);
        if (next < low || next > high) {
            return {offset, false};
        }
    }
    return {needed, true};
}

// Skips ASCII eight bytes at a time.
std::size_t skip_ascii(std::string_view bytes, std::size_t at) {
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    while (at + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if ((word & high_bits) != 0) {
            break;
        }
        at += 8;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) {
        ++at;
    }
    return at;
}

// The end of the well-formed run that starts at `at`.
std::size_t well_formed_end(std::string_view bytes, std::size_t at) {
    for (;;) {
        at = skip_ascii(bytes, at);
        if (at == bytes.size()) {
            return at;
        }
        const Sequence sequence = read_sequence(bytes, at);
        if (!sequence.well_formed) {
            return at;
        }
        at += sequence.length;
    }
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const Sequence sequence = read_sequence(bytes, 0);
    return sequence.well_formed ? sequence.length : 0;
}

bool is_valid_utf8(std::string_view bytes) {
    return well_formed_end(bytes, 0) == bytes.size();
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string decoded;
    decoded.reserve(bytes.size());
    append_utf8_lossy(decoded, bytes);
    return decoded;
}

std::string_view well_formed_utf8(std::string_view bytes, std::string& storage) {
    if (is_valid_utf8(bytes)) return bytes;
    storage = decode_utf8_lossy(bytes);
    return storage;
}

void append_utf8_lossy(std::string& text, std::string_view bytes) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = well_formed_end(bytes, at);
        text.append(bytes.substr(at, end - at));
        if (end == bytes.size()) {
            return;
        }
        text.append(replacement_character);
        at = end + read_sequence(bytes, end).length;
    }
}

}  // namespace platform
