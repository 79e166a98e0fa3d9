#include "platform/remove_tree.hpp"

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

struct Level {
    std::string name;  // in the level above
    dev_t device = 0;
    ino_t inode = 0;
    DirStream stream;              // empty while closed to save descriptors
    std::set<std::string> kept{};  // entries that could not be removed, not to be tried again
};

class Removal {
public:
    // `name` in the directory `parent_fd`, shown in messages as `root`.
    Removal(int parent_fd, std::string name, std::filesystem::path root)
        : parent_fd_(parent_fd), name_(std::move(name)), root_(std::move(root)) {}

    std::optional<RemovalFailure> run() {
        struct stat status {};
        if (::fstatat(parent_fd_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) record(root_, errno);
            return failure_;
        }
        if (!S_ISDIR(status.st_mode)) {
            if (::unlinkat(parent_fd_, name_.c_str(), 0) != 0 && errno != ENOENT) record(root_, errno);
            return failure_;
        }
        restore_permissions(parent_fd_, name_.c_str(), status);
        const int fd = open_directory(parent_fd_, name_.c_str());
        if (fd < 0) {
            record(root_, errno);
            return failure_;
        }
        device_ = status.st_dev;
        mount_ = mount_id(fd, "");
        if (!push(fd, root_.string(), status)) return failure_;
        while (!levels_.empty()) step();
        return failure_;
    }

private:
    // Removes the next entry of the deepest level, or the level itself once it is empty.
    void step() {
        Level& top = levels_.back();
        const dirent* entry = ::readdir(top.stream.get());
        if (entry == nullptr) {
            leave_level();
            return;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || top.kept.contains(name)) return;
        const int fd = ::dirfd(top.stream.get());
        struct stat status {};
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) keep(name, errno);
            return;
        }
        if (!S_ISDIR(status.st_mode)) {
            if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) keep(name, errno);
            return;
        }
        if (status.st_dev != device_ || (mount_ && mount_id(fd, name.c_str()) != mount_)) {
            // Another file system is mounted here: its contents are not the home's to delete.
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) keep(name, errno);
            return;
        }
        restore_permissions(fd, name.c_str(), status);
        const int child = open_directory(fd, name.c_str());
        if (child < 0) {
            keep(name, errno);
            return;
        }
        push(child, name, status);
    }

    // Takes `fd`, which must be the directory `status` describes (not something swapped in).
    bool push(int fd, std::string name, const struct stat& status) {
        struct stat opened {};
        const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == status.st_dev &&
                          opened.st_ino == status.st_ino;
        DirStream stream(same ? ::fdopendir(fd) : nullptr);
        if (!stream) {
            const int error = same ? errno : ESTALE;
            ::close(fd);
            if (levels_.empty()) {
                record(root_, error);
            } else {
                keep(name, error);
            }
            return false;
        }
        if (levels_.size() >= cached_levels) levels_[levels_.size() - cached_levels].stream.reset();
        levels_.push_back(Level{std::move(name), status.st_dev, status.st_ino, std::move(stream)});
        return true;
    }

    // The deepest level is empty but for what could not be removed: removes it from its parent.
    void leave_level() {
        Level child = std::move(levels_.back());
        levels_.pop_back();
        if (levels_.empty()) {
            child.stream.reset();
            if (::unlinkat(parent_fd_, name_.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT &&
                child.kept.empty()) {
                record(root_, errno);
            }
            return;
        }
        if (!levels_.back().stream && !reopen_from(child)) {
            levels_.clear();
            return;
        }
        child.stream.reset();
        Level& parent = levels_.back();
        if (::unlinkat(::dirfd(parent.stream.get()), child.name.c_str(), AT_REMOVEDIR) != 0 &&
            errno != ENOENT) {
            // A directory that kept something was reported through that already.
            if (child.kept.empty()) record(path_of(child.name), errno);
            parent.kept.insert(child.name);
        }
    }

    // Reopens the deepest level, closed while descending, through ".." of `child`, checking that
    // it is still the same directory.
    bool reopen_from(const Level& child) {
        Level& level = levels_.back();
        const int fd = open_directory(::dirfd(child.stream.get()), "..");
        struct stat opened {};
        if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_dev != level.device ||
            opened.st_ino != level.inode) {
            if (fd >= 0) ::close(fd);
            record(path_of({}), ESTALE);
            return false;
        }
        level.stream.reset(::fdopendir(fd));
        if (!level.stream) {
            ::close(fd);
            record(path_of({}), ENOMEM);
            return false;
        }
        return true;
    }

    // Opens a directory without following a link, waiting briefly when descriptors run out.
    int open_directory(int parent_fd, const char* name) {
        for (int attempt = 1;; ++attempt) {
            const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || attempt == open_attempts) return fd;
            for (std::size_t i = 0; i + 1 < levels_.size(); ++i) levels_[i].stream.reset();
            std::this_thread::sleep_for(open_pause);
        }
    }

    // A directory without owner read, write or search permission could not be emptied.
    static void restore_permissions(int parent_fd, const char* name, const struct stat& status) {
        if ((status.st_mode & S_IRWXU) != S_IRWXU) {
            ::fchmodat(parent_fd, name, (status.st_mode & 07777) | S_IRWXU, 0);
        }
    }

    void keep(const std::string& name, int error) {
        record(path_of(name), error);
        levels_.back().kept.insert(name);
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
