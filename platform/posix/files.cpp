// The POSIX fallback for files: no mount is told apart beyond its device.

#include "platform/system_extras.hpp"

namespace platform {

std::optional<std::uint64_t> mount_id(int, const char*) { return std::nullopt; }

}  // namespace platform
