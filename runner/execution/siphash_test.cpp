#include "runner/execution/siphash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace runner {
namespace {

std::string counting_bytes(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// The reference SipHash-2-4 vectors: key 00 01 .. 0f, message 00 01 .. (length - 1).
TEST(SipHash, MatchesTheReferenceVectorsWithTwoAndFourRounds) {
    const std::uint64_t k0 = 0x0706050403020100ULL;
    const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
    const std::uint64_t expected[] = {
        0x726fdb47dd0e0e31ULL, 0x74f839c593dc67fdULL, 0x0d6c8009d9a94f5aULL, 0x85676696d7fb7e2dULL,
        0xcf2794e0277187b7ULL, 0x18765564cd99a68dULL, 0xcbc9466e58fee3ceULL, 0xab0200f58b01d137ULL,
        0x93f5f5799a932462ULL, 0x9e0082df0ba9e4b0ULL, 0x7a5dbbc594ddb9f3ULL, 0xf4b32f46226bada7ULL,
        0x751e8fbc860ee5fbULL, 0x14ea5627c0843d90ULL, 0xf723ca908e7af2eeULL, 0xa129ca6149be45e5ULL,
    };
    for (std::size_t length = 0; length < std::size(expected); ++length) {
        EXPECT_EQ(siphash(k0, k1, counting_bytes(length), 2, 4), expected[length])
            << "length " << length;
    }
    EXPECT_EQ(siphash(k0, k1, counting_bytes(63), 2, 4), 0x958a324ceb064572ULL);
}

// A second, deliberately plain SipHash-1-3 under the zero key: pad the message to whole words
// with the length in the last byte, then one round per word and three at the end.
std::uint64_t plain_siphash13(const std::string& message) {
    auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
    auto sip_round = [&] {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    };
    std::string padded = message;
    while (padded.size() % 8 != 7) padded.push_back('\0');
    padded.push_back(static_cast<char>(message.size() & 0xff));
    for (std::size_t offset = 0; offset < padded.size(); offset += 8) {
        std::uint64_t word = 0;
        for (std::size_t i = 8; i-- > 0;) word = (word << 8) | static_cast<unsigned char>(padded[offset + i]);
        v3 ^= word;
        sip_round();
        v0 ^= word;
    }
    v2 ^= 0xff;
    sip_round();
    sip_round();
    sip_round();
    return v0 ^ v1 ^ v2 ^ v3;
}

TEST(SipHash, OneAndThreeRoundsAgreeWithAPlainComputation) {
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string bytes = counting_bytes(length);
        EXPECT_EQ(siphash13_zero_key(bytes), plain_siphash13(bytes)) << "length " << length;
    }
    for (const std::string bytes : {"golden_setup", "\xff\xff\xff\xff\xff\xff\xff", "a"}) {
        EXPECT_EQ(siphash13_zero_key(bytes), plain_siphash13(bytes)) << bytes;
    }
}

// Values computed once by a separate SipHash-1-3 implementation (the zero-key byte-string hash of
// a scripting language's interpreter, which uses that very function when its hash seed is 0).
TEST(SipHash, OneAndThreeRoundsMatchKnownValues) {
    EXPECT_EQ(siphash13_zero_key("a"), 0x407448d2b89b1813ULL);
    EXPECT_EQ(siphash13_zero_key("abc"), 0xc03bc3a0042630f2ULL);
    EXPECT_EQ(siphash13_zero_key("golden_setup"), 0x7731dc2010f08fffULL);
    EXPECT_EQ(siphash13_zero_key(counting_bytes(16)), 0x8972188433a5c5b7ULL);
    EXPECT_EQ(siphash13_zero_key(counting_bytes(40)), 0x95bc321ab41d8206ULL);
}

}  // namespace
}  // namespace runner
