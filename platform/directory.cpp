/*
 * Reaches entries through an open directory's descriptor and a name, using the *at system calls.
 * Both replacements take one path: a Temporary makes an entry beside the target, the caller
 * completes it, and rename_to puts it over the target in a single step. Until the Temporary is
 * destroyed the interrupt record knows the entry, and the destructor unlinks one that was made but
 * not renamed. Failures carry the errno of the call that stopped the work, so errno has to be read
 * before another call.
 */
#include "platform/directory.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/interrupt.hpp"
#include "platform/random_name.hpp"
#include "platform/system_extras.hpp"

namespace platform {
namespace {

constexpr int max_name_attempts = 100;
// A child is refused when a link stands at its last component; Directory::open leaves O_NOFOLLOW
// out because links on the way to the root are allowed.
constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A temporary entry of `directory` until it has been renamed: removed otherwise, and recorded
// meanwhile, so that an interrupted process removes it too.
class Temporary {
public:
    // Makes the entry with `make(name)`, which returns 0 or an errno value, trying other names
    // while one is taken.
    template <typename Make>
    Temporary(const Directory& directory, std::string_view beside, Make make)
        : directory_(directory) {
        // Holds the record's lock until the constructor returns, so that an interruption cannot
        // fall between making the entry and recording it. It must be gone by the time the
        // destructor runs, as untrack_path takes the same lock.
        interrupt::Recording recording;
        const std::string prefix = "." + std::string(beside) + ".";
        for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
            name_ = random_name(prefix);
            const int error = make(name_);
            if (error == 0) {
                recording.path(shown());
                return;
            }
            if (error != EEXIST) {
                error_ = OsError(error);
                return;
            }
        }
        error_ = OsError(EEXIST);
    }
    ~Temporary() {
        if (error_) return;
        // Unlinking comes before untracking: an interruption between the two still finds the path
        // recorded.
        if (!renamed_) ::unlinkat(directory_.fd(), name_.c_str(), 0);
        interrupt::untrack_path(shown());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    // Why the entry could not be made, if it could not.
    const std::optional<OsError>& error() const { return error_; }
    const std::string& name() const { return name_; }

    std::optional<OsError> rename_to(std::string_view name) {
        if (::renameat(directory_.fd(), name_.c_str(), directory_.fd(), std::string(name).c_str()) !=
            0) {
            return OsError(errno);
        }
        renamed_ = true;
        return std::nullopt;
    }

private:
    std::filesystem::path shown() const { return directory_.path() / name_; }

    const Directory& directory_;
    std::string name_;
    std::optional<OsError> error_;
    bool renamed_ = false;
};

}  // namespace

std::variant<Directory, OsError> Directory::open(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open()) return OsError(errno);
    return Directory(std::move(fd), path);
}

std::variant<std::vector<DirectoryEntry>, OsError> Directory::entries() const {
    if (listed_) {
        if (const auto error = rewind_directory(fd())) return *error;
    }
    // Set before listing, so that a listing that fails halfway is followed by a rewind too.
    listed_ = true;
    return list_directory(fd());
}

std::variant<struct stat, OsError> Directory::status_of(std::string_view name) const {
    struct stat status {};
    if (::fstatat(fd(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return OsError(errno);
    }
    return status;
}

std::variant<Directory, OsError> Directory::child(std::string_view name, bool create) const {
    const std::string entry(name);
    FileDescriptor opened(::openat(fd(), entry.c_str(), directory_flags));
    if (!opened.is_open() && errno == ENOENT && create) {
        // EEXIST means somebody else made the entry since the first open; the second open then
        // decides whether it is a directory.
        if (::mkdirat(fd(), entry.c_str(), 0777) != 0 && errno != EEXIST) return OsError(errno);
        opened = FileDescriptor(::openat(fd(), entry.c_str(), directory_flags));
    }
    if (!opened.is_open()) {
        // Saved because status_of makes a system call that may overwrite errno.
        const int error = errno;
        if (error == ENOENT) return OsError(error);
        // A link to a directory may give ENOTDIR where the kernel checks the type first.
        const auto status = status_of(name);
        if (const auto* found = std::get_if<struct stat>(&status); found && S_ISLNK(found->st_mode)) {
            return OsError(ELOOP);
        }
        return OsError(error);
    }
    return Directory(std::move(opened), path_ / entry);
}

std::optional<OsError> Directory::replace_file(std::string_view name,
                                               std::string_view bytes) const {
    const auto old = status_of(name);
    const auto* replaced = std::get_if<struct stat>(&old);
    // Only a regular file passes on its mode and owner; a link standing here gives way to a fresh
    // file with mode 0644.
    if (replaced != nullptr && !S_ISREG(replaced->st_mode)) replaced = nullptr;
    FileDescriptor file;
    Temporary temporary(*this, name, [&](const std::string& candidate) {
        // O_EXCL turns a taken name into EEXIST, which makes Temporary try another. Mode 0600
        // keeps other users out until the final owner and mode are set.
        file = FileDescriptor(
            ::openat(fd(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        return file.is_open() ? 0 : errno;
    });
    if (temporary.error()) return temporary.error();
    struct stat made {};
    if (::fstat(file.get(), &made) != 0) return OsError(errno);
    // The owner is set before the mode, since changing it can clear the set-user-ID and
    // set-group-ID bits.
    if (replaced != nullptr && (made.st_uid != replaced->st_uid || made.st_gid != replaced->st_gid) &&
        ::fchown(file.get(), replaced->st_uid, replaced->st_gid) != 0) {
        return OsError(errno);
    }
    // fchmod ignores the umask, and the mask drops the file type: 0100755 becomes 0755.
    if (::fchmod(file.get(), replaced != nullptr ? replaced->st_mode & 07777 : 0644) != 0) {
        return OsError(errno);
    }
    if (auto error = write_all(file, bytes)) return error;
    // Closed before the rename, so that an error from closing leaves the old file in place.
    if (::close(file.release()) != 0) return OsError(errno);
    return temporary.rename_to(name);
}

std::optional<OsError> Directory::replace_link(std::string_view name,
                                               std::string_view target) const {
    const std::string target_text(target);
    Temporary temporary(*this, name, [&](const std::string& candidate) {
        return ::symlinkat(target_text.c_str(), fd(), candidate.c_str()) == 0 ? 0 : errno;
    });
    if (temporary.error()) return temporary.error();
    return temporary.rename_to(name);
}

std::optional<RemovalFailure> Directory::remove(std::string_view name) const {
    return remove_tree_at(fd(), name, path_ / std::string(name));
}

std::variant<bool, OsError> Directory::remove_if_empty(std::string_view name) const {
    if (::unlinkat(fd(), std::string(name).c_str(), AT_REMOVEDIR) == 0) return true;
    if (errno == ENOTEMPTY || errno == EEXIST) return false;
    return OsError(errno);
}

}  // namespace platform
