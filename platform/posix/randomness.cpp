// The POSIX fallback for randomness: none in one call; the standard library's device serves.

#include "platform/system_extras.hpp"

namespace platform {

std::optional<std::uint64_t> system_random_bits() { return std::nullopt; }

}  // namespace platform
