/*
 * Splits the path into its directory and last component, opens the directory, and leaves the
 * replacement to that handle.
 */
#include "platform/replace_file.hpp"

#include <variant>

#include "platform/directory.hpp"

namespace platform {

std::optional<OsError> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    // A bare name such as "golden" has an empty parent, so "." is opened instead.
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
    auto directory = Directory::open(parent);
    if (const auto* error = std::get_if<OsError>(&directory)) return *error;
    return std::get<Directory>(directory).replace_file(path.filename().string(), bytes);
}

}  // namespace platform
