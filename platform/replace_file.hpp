#pragma once
// Replacing a file's content all at once, for files that others read or keep under version control.

#include <filesystem>
#include <optional>
#include <string_view>

#include "os_error.hpp"

namespace platform {

// Writes `bytes` to a new file beside `path` and renames it over `path`, so that readers see the
// old content or the new, never a part. The new file keeps the mode, owner and group of the one it
// replaces (an owner that cannot be kept is an error, and `path` stays as it was). The temporary
// file is removed on every way out, an interruption of the process included.
std::optional<OsError> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
