// Linux: random bits from the kernel in one call.

#include <sys/random.h>

#include "platform/system_extras.hpp"

namespace platform {

std::optional<std::uint64_t> system_random_bits() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) return std::nullopt;
    return bits;
}

}  // namespace platform
