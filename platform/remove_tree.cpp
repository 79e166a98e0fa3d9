#include "platform/remove_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_descriptor.hpp"

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

void remove_entry(int parent_fd, const char* name);

// Removes everything inside the open directory `directory`.
void remove_contents(FileDescriptor directory) {
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(directory.get()));
    if (!dir) return;
    // The stream closes the descriptor from here on.
    directory.release();
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            remove_entry(::dirfd(dir.get()), entry->d_name);
        }
    }
}

// Removes `name` below `parent_fd`. A symbolic link is removed as a link and never followed. A
// directory without owner read, write or search permission gets them back first, since its
// contents could not be listed or removed otherwise.
void remove_entry(int parent_fd, const char* name) {
    struct stat status {};
    if (::fstatat(parent_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        ::unlinkat(parent_fd, name, 0);
        return;
    }
    if ((status.st_mode & S_IRWXU) != S_IRWXU) {
        ::fchmodat(parent_fd, name, (status.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
    }
    FileDescriptor directory(
        ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.is_open()) {
        remove_contents(std::move(directory));
    }
    ::unlinkat(parent_fd, name, AT_REMOVEDIR);
}

}  // namespace

void remove_tree(const std::filesystem::path& path) { remove_entry(AT_FDCWD, path.c_str()); }

}  // namespace platform
