#include "platform/random_name.hpp"

#include <cstdint>
#include <random>

#include "platform/system_extras.hpp"

namespace platform {

// Each case runs on a thread of its own: the bytes come from the kernel in one call rather than
// from a generator seeded anew on every thread.
std::string random_name(std::string_view prefix) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t letters = sizeof alphabet - 1;
    std::uint64_t bits = 0;
    if (const auto from_system = system_random_bits()) {
        bits = *from_system;
    } else {
        bits = std::random_device{}();
        bits = (bits << 32) ^ std::random_device{}();
    }
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) {
        name += alphabet[bits % letters];
        bits /= letters;
    }
    return name;
}

}  // namespace platform
