// Linux: the mount an entry lies on, from statx; listings read straight through the descriptor.

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_extras.hpp"

namespace platform {

// An empty `name` asks about `parent_fd` itself. A symbolic link is never followed, so the answer
// is the mount the link lies on, not its target's.
std::optional<std::uint64_t> mount_id(int parent_fd, const char* name) {
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0);
    // statx can succeed without filling in the mount id; the returned mask tells, so a zeroed
    // field is never passed off as an id.
    if (::statx(parent_fd, name, flags, STATX_MNT_ID, &info) != 0 ||
        (info.stx_mask & STATX_MNT_ID) == 0) {
        return std::nullopt;
    }
    return info.stx_mnt_id;
}

namespace {

DirectoryEntry::Type type_of(unsigned char type) {
    switch (type) {
        case DT_UNKNOWN: return DirectoryEntry::Type::unknown;
        case DT_DIR: return DirectoryEntry::Type::directory;
        case DT_REG: return DirectoryEntry::Type::regular;
        case DT_LNK: return DirectoryEntry::Type::link;
        default: return DirectoryEntry::Type::other;
    }
}

}  // namespace

// A directory stream would open a descriptor of its own and look at it twice first.
std::variant<std::vector<DirectoryEntry>, OsError> list_directory(int fd) {
    std::vector<DirectoryEntry> entries;
    // The records are read in place as dirent64, so the bytes must be aligned for it.
    alignas(dirent64) char buffer[16384];
    for (;;) {
        const ssize_t size = ::getdents64(fd, buffer, sizeof buffer);
        if (size < 0 && errno == EINTR) continue;
        if (size < 0) return OsError(errno);
        if (size == 0) return entries;
        for (ssize_t at = 0; at < size;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            // Records vary in length. Stepping on before the `continue` below keeps "." from being
            // read forever.
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            entries.push_back({std::string(name), type_of(entry->d_type)});
        }
    }
}

// A listing leaves the descriptor's offset at the end, so listing the same descriptor again finds
// nothing until this resets it.
std::optional<OsError> rewind_directory(int fd) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return OsError(errno);
    return std::nullopt;
}

}  // namespace platform
