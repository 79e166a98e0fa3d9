#pragma once
// Removing a directory tree, for temporary directories and for an interrupted run alike.

#include <filesystem>

namespace platform {

// Removes `path` and everything below it without following symbolic links, restoring owner
// permissions on directories where needed; errors are ignored.
void remove_tree(const std::filesystem::path& path);

}  // namespace platform
