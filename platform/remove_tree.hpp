#pragma once
// Removing a directory tree, for temporary directories and for an interrupted run alike.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "os_error.hpp"

namespace platform {

// What could not be removed: the first such path, why, and how many more there were.
struct RemovalFailure {
    std::filesystem::path path;
    OsError error;
    std::size_t others = 0;
};

// One line naming the path: "could not remove PATH: REASON", with the count of the others.
std::string describe(const RemovalFailure& failure);

// Removes `path` and everything below it, level by level with a bounded number of open
// descriptors whatever the depth. Never follows a symbolic link and never descends into another
// file system or mount (a bind mount included): such a directory is left and reported. Restores
// owner permissions on directories where needed. A path that is already gone is no failure.
std::optional<RemovalFailure> remove_tree(const std::filesystem::path& path);

// The same for the entry `name` of the open directory `parent_fd`, which is never looked up by
// path again; messages show it as `shown_as`.
std::optional<RemovalFailure> remove_tree_at(int parent_fd, std::string_view name,
                                             const std::filesystem::path& shown_as);

}  // namespace platform
