/*
 * Converts a tree between its form in memory, where an empty directory is an entry, and its stored
 * form, where a marker file stands for that directory. stored_form adds the markers and
 * from_stored_form takes them out again.
 */
#include "snapshot/store/stored_tree.hpp"

#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace golden {
namespace {

// The directory whose marker `path` is, or nothing when it is no marker.
std::optional<std::string> marked_directory(const std::string& path, const TreeEntry& entry) {
    if (entry.kind != TreeEntry::Kind::file || !entry.content.empty()) return std::nullopt;
    const std::size_t slash = path.rfind('/');
    // A marker at the top has no directory to name, so it stays an ordinary file.
    if (slash == std::string::npos) return std::nullopt;
    if (std::string_view(path).substr(slash + 1) != empty_directory_marker) return std::nullopt;
    return path.substr(0, slash);
}

}  // namespace

Tree stored_form(const Tree& tree) {
    Tree stored;
    for (const auto& [path, entry] : tree) {
        if (entry.kind == TreeEntry::Kind::empty_directory) {
            stored.emplace(path + "/" + std::string(empty_directory_marker), TreeEntry{});
        } else {
            stored.emplace(path, entry);
        }
    }
    return stored;
}

Tree from_stored_form(Tree stored) {
    Tree tree;
    for (auto at = stored.begin(); at != stored.end(); ++at) {
        const auto directory = marked_directory(at->first, at->second);
        if (!directory) {
            // Only the entry is moved out; the key stays intact, as the next round may read it
            // through std::prev.
            tree.emplace(at->first, std::move(at->second));
            continue;
        }
        // Alone in its directory when neither neighbour shares the directory.
        const std::string prefix = *directory + "/";
        const auto next = std::next(at);
        const bool alone = (at == stored.begin() || !std::prev(at)->first.starts_with(prefix)) &&
                           (next == stored.end() || !next->first.starts_with(prefix));
        // A marker with company, such as `a/x` beside it, is dropped, because the other entry
        // already implies the directory.
        if (alone) tree.emplace(*directory, TreeEntry{TreeEntry::Kind::empty_directory, {}});
    }
    return tree;
}

}  // namespace golden
