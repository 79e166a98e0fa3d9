// Linux: the mount an entry lies on, from statx.

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/system_extras.hpp"

namespace platform {

std::optional<std::uint64_t> mount_id(int parent_fd, const char* name) {
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0);
    if (::statx(parent_fd, name, flags, STATX_MNT_ID, &info) != 0 ||
        (info.stx_mask & STATX_MNT_ID) == 0) {
        return std::nullopt;
    }
    return info.stx_mnt_id;
}

}  // namespace platform
