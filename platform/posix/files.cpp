// The POSIX fallback for files: no mount is told apart beyond its device; listings go through a
// directory stream, which says nothing of an entry's type.

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "platform/system_extras.hpp"

namespace platform {

std::optional<std::uint64_t> mount_id(int, const char*) { return std::nullopt; }

std::variant<std::vector<DirectoryEntry>, OsError> list_directory(int fd) {
    // The stream takes the descriptor it is given; the caller's stays its own. A fresh one starts
    // at the directory's start, however often `fd` was listed.
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return OsError(errno);
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::fdopendir(own), ::closedir);
    if (!stream) {
        const int error = errno;
        ::close(own);
        return OsError(error);
    }
    std::vector<DirectoryEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") entries.push_back({std::string(name)});
    }
    if (errno != 0) return OsError(errno);
    return entries;
}

std::optional<OsError> rewind_directory(int) { return std::nullopt; }

}  // namespace platform
