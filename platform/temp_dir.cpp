#include "platform/temp_dir.hpp"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/interrupt.hpp"

namespace platform {

namespace {

constexpr int max_name_attempts = 65536;

std::string random_name() {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) {
        name += alphabet[pick(generator)];
    }
    return name;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

void remove_entry(int parent_fd, const char* name);

// Removes everything inside the open directory `dir_fd`; takes ownership of the descriptor.
void remove_contents(int dir_fd) {
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(dir_fd));
    if (!dir) {
        ::close(dir_fd);
        return;
    }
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
    const int dir_fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd >= 0) {
        remove_contents(dir_fd);
    }
    ::unlinkat(parent_fd, name, AT_REMOVEDIR);
}

}  // namespace

void remove_tree(const std::filesystem::path& path) { remove_entry(AT_FDCWD, path.c_str()); }

std::filesystem::path system_temp_dir() {
    const char* value = std::getenv("TMPDIR");
    if (value != nullptr && *value != '\0') {
        return value;
    }
    return "/tmp";
}

std::variant<TempDir, OsError> TempDir::create(const std::filesystem::path& parent) {
    // An interrupted run removes the directory, so it is recorded as it is made.
    interrupt::Recording recording;
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        std::filesystem::path candidate = parent / random_name();
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            recording.directory(candidate);
            return TempDir(std::move(candidate));
        }
        if (errno != EEXIST) {
            return OsError(errno);
        }
    }
    return OsError(EEXIST);
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        TempDir released(std::move(*this));
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

TempDir::~TempDir() {
    if (!path_.empty()) {
        // Removed before it is forgotten, so an interruption in between cannot leave it behind.
        remove_tree(path_);
        interrupt::untrack_directory(path_);
    }
}

}  // namespace platform
