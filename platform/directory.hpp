#pragma once
// A directory held open, and what lies below it reached relative to it: no path is looked up
// again, and no symbolic link below it is ever followed, so what is written or removed through it
// stays inside it whatever the tree holds or becomes meanwhile.

#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <variant>
#include <vector>

#include "directory_entry.hpp"
#include "file_descriptor.hpp"
#include "os_error.hpp"
#include "remove_tree.hpp"

namespace platform {

class Directory {
public:
    // Opens the directory at `path`. Links on the way to it are followed: where it lies is the
    // caller's choice; below it, nothing is followed.
    static std::variant<Directory, OsError> open(const std::filesystem::path& path);

    // Where the directory was when it was opened, for messages.
    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_.get(); }

    // Its entries, "." and ".." left out, in the order the file system lists them.
    std::variant<std::vector<DirectoryEntry>, OsError> entries() const;

    // The status of the entry `name` itself (a link is not followed); ENOENT when there is none.
    std::variant<struct stat, OsError> status_of(std::string_view name) const;

    // The subdirectory `name`, made first when it is missing and `create` is set. A symbolic link
    // is never followed: one at `name` gives ELOOP, anything else that is no directory ENOTDIR.
    std::variant<Directory, OsError> child(std::string_view name, bool create) const;

    // Writes `bytes` to a new file of a name nobody else uses, here, and renames it over `name`, so
    // that readers see the old content or the new, never a part. The new file keeps the mode, owner
    // and group of the file it replaces (an owner that cannot be kept is an error, and `name` stays
    // as it was). The temporary file is removed on every way out, an interruption included.
    std::optional<OsError> replace_file(std::string_view name, std::string_view bytes) const;

    // Makes a symbolic link to `target` under a name nobody else uses, here, and renames it over
    // `name`.
    std::optional<OsError> replace_link(std::string_view name, std::string_view target) const;

    // Removes the entry `name` and everything below it, never following a link.
    std::optional<RemovalFailure> remove(std::string_view name) const;

    // Removes the directory `name` when it is empty; false when it is not (or cannot be read).
    std::variant<bool, OsError> remove_if_empty(std::string_view name) const;

private:
    Directory(FileDescriptor fd, std::filesystem::path path)
        : fd_(std::move(fd)), path_(std::move(path)) {}

    FileDescriptor fd_;
    std::filesystem::path path_;
    // Listing reads through the descriptor, which is then at the end of the directory.
    mutable bool listed_ = false;
};

}  // namespace platform
