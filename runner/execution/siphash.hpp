#pragma once
// SipHash with a configurable number of compression and finalisation rounds, 64-bit output.

#include <cstdint>
#include <string_view>

namespace runner {

// SipHash-c-d of `bytes` under the 128-bit key (k0, k1), each half read as little-endian.
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, std::string_view bytes, int c_rounds,
                      int d_rounds);

// SipHash-1-3 under the all-zero key: the hash that decides a shuffled run order.
std::uint64_t siphash13_zero_key(std::string_view bytes);

}  // namespace runner
