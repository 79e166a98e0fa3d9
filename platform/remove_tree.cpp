#include "platform/remove_tree.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/file_descriptor.hpp"
#include "platform/system_extras.hpp"

namespace platform {

std::string describe(const RemovalFailure& failure) {
    std::string line = "could not remove " + failure.path.string() + ": " + failure.error.describe();
    if (failure.others > 0) line += " (and " + std::to_string(failure.others) + " more)";
    return line;
}

namespace {

// Directories kept open above the one being emptied; deeper trees reopen a level through "..".
constexpr std::size_t cached_levels = 2;
// Other threads give descriptors back as their cases end: how long to wait for one.
constexpr int open_attempts = 200;
constexpr std::chrono::milliseconds open_pause{5};

using Type = DirectoryEntry::Type;

struct Level {
    std::string name;  // in the level above
    dev_t device = 0;
    ino_t inode = 0;
    FileDescriptor fd;  // closed while deeper levels are open, to save descriptors
    std::vector<DirectoryEntry> entries;  // what is left to remove, as listed when it was opened
    bool kept = false;                    // something in it could not be removed
};

class Removal {
public:
    // `name` in the directory `parent_fd`, shown in messages as `root`.
    Removal(int parent_fd, std::string name, std::filesystem::path root)
        : parent_fd_(parent_fd), name_(std::move(name)), root_(std::move(root)) {}

    std::optional<RemovalFailure> run() {
        auto opened = open_level(parent_fd_, name_.c_str(), Type::unknown);
        if (auto* level = std::get_if<Level>(&opened)) {
            device_ = level->device;
            mount_ = mount_id(level->fd.get(), "");
            level->name = root_.string();
            if (list(*level)) levels_.push_back(std::move(*level));
            while (!levels_.empty()) step();
        } else if (const int error = std::get<int>(opened); error != 0) {
            record(root_, error);
        }
        return failure_;
    }

private:
    // Removes the next entry of the deepest level, or the level itself once it is empty.
    void step() {
        Level& top = levels_.back();
        if (top.entries.empty()) {
            leave_level();
            return;
        }
        const DirectoryEntry entry = std::move(top.entries.back());
        top.entries.pop_back();
        auto opened = open_level(top.fd.get(), entry.name.c_str(), entry.type);
        if (const auto* error = std::get_if<int>(&opened)) {
            if (*error != 0) keep(entry.name, *error);
            return;
        }
        Level& child = std::get<Level>(opened);
        child.name = entry.name;
        if (child.device != device_ || (mount_ && mount_id(child.fd.get(), "") != mount_)) {
            // Another file system is mounted here: its contents are not the home's to delete.
            child.fd.reset();
            if (::unlinkat(top.fd.get(), entry.name.c_str(), AT_REMOVEDIR) != 0) {
                keep(entry.name, errno);
            }
            return;
        }
        if (!list(child)) return;
        if (levels_.size() >= cached_levels) levels_[levels_.size() - cached_levels].fd.reset();
        levels_.push_back(std::move(child));
    }

    // Opens the directory `name` of `parent_fd` as a level to empty, or removes `name` when it is
    // no directory: then, or when it is gone, the error is 0. The listing's `type` spares a look.
    std::variant<Level, int> open_level(int parent_fd, const char* name, Type type) {
        if (type != Type::directory && type != Type::unknown) {
            if (::unlinkat(parent_fd, name, 0) == 0 || errno == ENOENT) return 0;
            // Anything but a directory swapped in since the listing is the entry's own error.
            if (errno != EISDIR && errno != EPERM) return errno;
        }
        int fd = open_directory(parent_fd, name);
        if (fd < 0 && errno == EACCES) {
            // Without owner read or search permission it cannot be opened, let alone emptied.
            struct stat status {};
            if (::fstatat(parent_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(status.st_mode)) {
                ::fchmodat(parent_fd, name, (status.st_mode & 07777) | S_IRWXU, 0);
                fd = open_directory(parent_fd, name);
            }
        }
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT) return 0;
            if (error != ENOTDIR && error != ELOOP) return error;
            // No directory (a link to one included): removed as the entry it is.
            if (::unlinkat(parent_fd, name, 0) == 0 || errno == ENOENT) return 0;
            return errno;
        }
        Level level;
        level.fd = FileDescriptor(fd);
        struct stat status {};
        if (::fstat(fd, &status) != 0) return errno;
        level.device = status.st_dev;
        level.inode = status.st_ino;
        // Without owner write permission nothing in it could be removed.
        if ((status.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (status.st_mode & 07777) | S_IRWXU);
        return level;
    }

    // Reads what `level` holds; false when it cannot, the failure recorded.
    bool list(Level& level) {
        auto entries = list_directory(level.fd.get());
        if (auto* listed = std::get_if<std::vector<DirectoryEntry>>(&entries)) {
            level.entries = std::move(*listed);
            return true;
        }
        const int error = std::get<OsError>(entries).code();
        if (levels_.empty()) {
            record(root_, error);
        } else {
            keep(level.name, error);
        }
        return false;
    }

    // The deepest level is empty but for what could not be removed: removes it from its parent.
    void leave_level() {
        Level child = std::move(levels_.back());
        levels_.pop_back();
        if (levels_.empty()) {
            child.fd.reset();
            if (::unlinkat(parent_fd_, name_.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT &&
                !child.kept) {
                record(root_, errno);
            }
            return;
        }
        if (!levels_.back().fd.is_open() && !reopen_from(child)) {
            levels_.clear();
            return;
        }
        child.fd.reset();
        Level& parent = levels_.back();
        if (::unlinkat(parent.fd.get(), child.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            // A directory that kept something was reported through that already.
            if (!child.kept) record(path_of(child.name), errno);
            parent.kept = true;
        }
    }

    // Reopens the deepest level, closed while descending, through ".." of `child`, checking that
    // it is still the same directory.
    bool reopen_from(const Level& child) {
        Level& level = levels_.back();
        FileDescriptor fd(open_directory(child.fd.get(), ".."));
        struct stat opened {};
        if (!fd.is_open() || ::fstat(fd.get(), &opened) != 0 || opened.st_dev != level.device ||
            opened.st_ino != level.inode) {
            record(path_of({}), ESTALE);
            return false;
        }
        level.fd = std::move(fd);
        return true;
    }

    // Opens a directory without following a link, waiting briefly when descriptors run out.
    int open_directory(int parent_fd, const char* name) {
        for (int attempt = 1;; ++attempt) {
            const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || attempt == open_attempts) return fd;
            for (std::size_t i = 0; i + 1 < levels_.size(); ++i) levels_[i].fd.reset();
            std::this_thread::sleep_for(open_pause);
        }
    }

    void keep(const std::string& name, int error) {
        record(path_of(name), error);
        levels_.back().kept = true;
    }

    std::filesystem::path path_of(const std::string& name) const {
        std::filesystem::path path = root_;
        for (std::size_t i = 1; i < levels_.size(); ++i) path /= levels_[i].name;
        if (!name.empty()) path /= name;
        return path;
    }

    void record(const std::filesystem::path& path, int error) {
        if (failure_) {
            ++failure_->others;
        } else {
            failure_ = RemovalFailure{path, OsError(error)};
        }
    }

    int parent_fd_;
    std::string name_;
    std::filesystem::path root_;
    dev_t device_ = 0;
    std::optional<std::uint64_t> mount_;
    std::vector<Level> levels_;
    std::optional<RemovalFailure> failure_;
};

}  // namespace

std::optional<RemovalFailure> remove_tree(const std::filesystem::path& path) {
    return Removal(AT_FDCWD, path.string(), path).run();
}

std::optional<RemovalFailure> remove_tree_at(int parent_fd, std::string_view name,
                                             const std::filesystem::path& shown_as) {
    return Removal(parent_fd, std::string(name), shown_as).run();
}

}  // namespace platform
