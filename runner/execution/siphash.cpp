/*
 * Computes SipHash, a keyed 64-bit hash, with the number of rounds per word and at the end chosen
 * by the caller. siphash feeds the input into four state words, eight bytes at a time, adds a last
 * word with the tail and the length, and folds the state into one result. siphash13_zero_key fixes
 * the rounds at one and three.
 */
#include "runner/execution/siphash.hpp"

#include <bit>
#include <cstddef>

namespace runner {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    // The order of the steps matters, since each works on values changed by earlier ones.
    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t word, int rounds) {
        v3 ^= word;
        for (int i = 0; i < rounds; ++i) round();
        v0 ^= word;
    }
};

std::uint64_t load_le(std::string_view bytes, std::size_t offset, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Without the cast to unsigned char, a byte such as 0xff could be negative and would not
        // load as 255.
        word |= std::uint64_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
    }
    return word;
}

}  // namespace

std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, std::string_view bytes, int c_rounds,
                      int d_rounds) {
    SipState state{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL,
                   k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};

    const std::size_t whole_words = bytes.size() / 8;
    for (std::size_t w = 0; w < whole_words; ++w) state.compress(load_le(bytes, w * 8, 8), c_rounds);

    // The last word carries the remaining bytes and the length's low byte at the top.
    const std::size_t tail = bytes.size() % 8;
    // The tail is at most 7 bytes, so the top byte is free: 11 input bytes give one whole word,
    // then a word of 3 bytes and 11 << 56. Empty input still gets this word.
    const std::uint64_t last =
        load_le(bytes, whole_words * 8, tail) | (std::uint64_t{bytes.size() & 0xff} << 56);
    state.compress(last, c_rounds);

    state.v2 ^= 0xff;
    for (int i = 0; i < d_rounds; ++i) state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::uint64_t siphash13_zero_key(std::string_view bytes) { return siphash(0, 0, bytes, 1, 3); }

}  // namespace runner
