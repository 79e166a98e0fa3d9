#include "snapshot/compare/home_change.hpp"

namespace golden {
namespace {

bool is_directory(const Tree& tree, const std::string& path) {
    const auto found = tree.find(path);
    if (found != tree.end()) return found->second.kind == TreeEntry::Kind::empty_directory;
    return holds_path(tree, path);
}

}  // namespace

bool holds_path(const Tree& tree, const std::string& path) {
    // Entries below a directory sort right after its path and "/", before any sibling that
    // shares the path as a prefix.
    const auto found = tree.lower_bound(path);
    if (found == tree.end() || !found->first.starts_with(path)) return false;
    if (found->first.size() == path.size()) return true;
    const auto below = tree.lower_bound(path + "/");
    return below != tree.end() && below->first.starts_with(path + "/");
}

HomeChange home_change(const Tree& before, const Tree& after) {
    HomeChange change;
    for (const auto& [path, entry] : after) {
        const auto found = before.find(path);
        const bool same = found != before.end()
                              ? found->second == entry
                              : entry.kind == TreeEntry::Kind::empty_directory &&
                                    is_directory(before, path);
        if (!same) change.changed.emplace(path, entry);
    }
    for (const auto& [path, entry] : before) {
        if (!holds_path(after, path)) {
            change.removed.push_back(path);
        } else if (entry.kind != TreeEntry::Kind::empty_directory && !after.contains(path)) {
            // A directory took the place of a file or link.
            change.removed.push_back(path);
        }
    }
    return change;
}

}  // namespace golden
