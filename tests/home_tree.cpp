/*
 * Reads a directory tree into memory as a map from relative path to entry, compares two such
 * trees, copies one on disk, and changes a directory until it holds a wanted tree. Directories are
 * recorded only when they are empty; the others are implied by the paths below them. Symbolic
 * links are treated as entries of their own and are not followed. update_tree takes the tree that
 * is there now, as read_tree returns it, and touches only the entries that differ. Failures are
 * returned as one line of text that names the path.
 */
#include "tests/home_tree.hpp"

#include <cerrno>
#include <system_error>
#include <unistd.h>

#include "golden/platform/file.hpp"
#include "golden/platform/remove_tree.hpp"
#include "golden/platform/replace_file.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;

std::string error_line(std::string_view doing, const fs::path& path, std::string_view reason) {
    return std::string(doing) + " " + path.string() + ": " + std::string(reason);
}

std::string error_line(std::string_view doing, const fs::path& path, const std::error_code& error) {
    return error_line(doing, path, error.message());
}

// Calls each directory empty; read_tree leaves out those that are not.
TreeEntry::Kind kind_of(fs::file_type type) {
    switch (type) {
        case fs::file_type::regular:
            return TreeEntry::Kind::file;
        case fs::file_type::symlink:
            return TreeEntry::Kind::link;
        case fs::file_type::directory:
            return TreeEntry::Kind::empty_directory;
        default:
            return TreeEntry::Kind::other;
    }
}

// Removes `path` and, going up, each directory it leaves empty that is not itself wanted.
std::optional<std::string> remove_unwanted(const fs::path& top, const std::string& relative,
                                           const Tree& wanted) {
    if (const auto failure = platform::remove_tree(top / relative)) {
        return platform::describe(*failure);
    }
    // Ends at the empty path, so `top` itself is not removed. With a/b/c removed, a/b is tried
    // first and then a.
    for (fs::path parent = fs::path(relative).parent_path(); !parent.empty();
         parent = parent.parent_path()) {
        // A wanted empty directory has to stay, and so do the directories above it.
        if (wanted.contains(parent.generic_string())) break;
        std::error_code error;
        // A directory that still holds something ends the climb without an error, since those
        // above it cannot be empty either.
        if (!fs::is_empty(top / parent, error) || error) break;
        fs::remove(top / parent, error);
        if (error) return error_line("could not remove", top / parent, error);
    }
    return std::nullopt;
}

// A link is made beside its place and renamed over it, like a replaced file.
std::optional<std::string> replace_link(const fs::path& path, const std::string& target) {
    // The temporary name is in the same directory, so the rename stays within one file system. For
    // a link named x it is .x.link.
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".link");
    std::error_code error;
    // Clears a leftover of an earlier run, which would make create_symlink fail.
    fs::remove(temporary, error);
    fs::create_symlink(target, temporary, error);
    if (!error) fs::rename(temporary, path, error);
    if (error) {
        // A separate code, so that the clean-up does not overwrite the error to be reported.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return error_line("could not write", path, error);
    }
    return std::nullopt;
}

// Clears whatever stands in the way, makes the directories, then writes the entry. To write a/b
// where a is a file, the loop finds no a/b, removes the file a, and create_directories makes a
// anew.
std::optional<std::string> write_entry(const fs::path& top, const std::string& relative,
                                       const TreeEntry& entry) {
    const fs::path path = top / relative;
    std::error_code error;
    // Something of another kind may stand where the entry goes, or where its directories go.
    for (fs::path part = fs::path(relative); !part.empty(); part = part.parent_path()) {
        // Looks at the link itself, so a link to a directory does not pass for a directory and is
        // removed where a real one is wanted.
        const auto status = fs::symlink_status(top / part, error);
        // The parts above the entry must be directories; the entry's own path only when it is an
        // empty directory.
        const bool wanted_directory =
            part != fs::path(relative) || entry.kind == TreeEntry::Kind::empty_directory;
        if (error || !fs::exists(status)) continue;
        if ((status.type() == fs::file_type::directory) != wanted_directory) {
            if (const auto failure = platform::remove_tree(top / part)) {
                return platform::describe(*failure);
            }
        }
    }
    // An empty directory is finished by this call; other entries need only their parent.
    fs::create_directories(entry.kind == TreeEntry::Kind::empty_directory ? path
                                                                           : path.parent_path(),
                           error);
    if (error) return error_line("could not create", path, error);
    switch (entry.kind) {
        case TreeEntry::Kind::file:
            if (const auto failure = platform::replace_file(path, entry.content)) {
                return error_line("could not write", path, failure->describe());
            }
            return std::nullopt;
        case TreeEntry::Kind::link:
            return replace_link(path, entry.content);
        case TreeEntry::Kind::empty_directory:
            return std::nullopt;
        case TreeEntry::Kind::other:
            break;
    }
    // Reached for sockets, devices and the like, which a tree can list but not recreate.
    return error_line("could not record", path,
                      "it is neither a file, a symbolic link nor a directory");
}

}  // namespace

// Maps each path relative to `top`, with forward slashes, to its kind and content. Returns the
// error text at the first failure, with no partial tree.
std::variant<Tree, std::string> read_tree(const fs::path& top) {
    Tree tree;
    std::error_code error;
    fs::recursive_directory_iterator walk(top, error);
    if (error) return error_line("could not read", top, error);
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error) return error_line("could not read", walk->path(), error);
        const fs::path& path = walk->path();
        const auto type = walk->symlink_status(error).type();
        if (error) return error_line("could not read", path, error);
        TreeEntry entry{kind_of(type), {}};
        if (entry.kind == TreeEntry::Kind::file) {
            auto content = platform::read_file(path);
            if (const auto* failure = std::get_if<platform::OsError>(&content)) {
                return error_line("could not read", path, failure->describe());
            }
            entry.content = std::move(std::get<std::string>(content));
        } else if (entry.kind == TreeEntry::Kind::link) {
            // A link's content is its target as written, so a link that points nowhere can be
            // recorded too.
            entry.content = fs::read_symlink(path, error).string();
            if (error) return error_line("could not read", path, error);
        } else if (entry.kind == TreeEntry::Kind::empty_directory) {
            // A directory with something in it gets no entry; the walk records what lies below it.
            if (!fs::is_empty(path, error)) continue;
            if (error) return error_line("could not read", path, error);
        }
        tree.emplace(path.lexically_relative(top).generic_string(), std::move(entry));
    }
    // A failed increment turns the iterator into the end iterator, so the loop just stops. Without
    // this check a partly read tree would pass as complete.
    if (error) return error_line("could not read", top, error);
    return tree;
}

// Links are copied as links, in keeping with read_tree, and not replaced by what they point to.
std::optional<std::string> copy_tree(const fs::path& from, const fs::path& into) {
    std::error_code error;
    fs::copy(from, into,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                 fs::copy_options::overwrite_existing,
             error);
    if (error) return error_line("could not copy", from, error);
    return std::nullopt;
}

// Walks both trees side by side, which relies on both being in ascending order of path. With a and
// b expected and b and c found, a is missing, b is compared and c is added.
std::vector<TreeDifference> compare_trees(const Tree& expected, const Tree& actual) {
    std::vector<TreeDifference> differences;
    auto want = expected.begin();
    auto have = actual.begin();
    while (want != expected.end() || have != actual.end()) {
        // The smaller path, or the only one left, cannot occur in the other tree, so only its own
        // side moves on.
        if (have == actual.end() || (want != expected.end() && want->first < have->first)) {
            differences.push_back({TreeDifference::Kind::missing, want++->first});
        } else if (want == expected.end() || have->first < want->first) {
            differences.push_back({TreeDifference::Kind::added, have++->first});
        } else {
            if (want->second != have->second) {
                differences.push_back({TreeDifference::Kind::differs, want->first});
            }
            ++want;
            ++have;
        }
    }
    return differences;
}

// Returns the paths it changed, removed ones first and then written ones. It stops at the first
// failure, and the changes made up to then stay.
std::variant<std::vector<std::string>, std::string> update_tree(const fs::path& top,
                                                                const Tree& existing,
                                                                const Tree& wanted) {
    std::vector<std::string> changed;
    std::error_code error;
    fs::create_directories(top, error);
    if (error) return error_line("could not create", top, error);
    // Removals come first, so that an old file a is gone before a new a/b needs a directory there.
    for (const auto& [relative, entry] : existing) {
        if (wanted.contains(relative)) continue;
        if (const auto failure = remove_unwanted(top, relative, wanted)) return *failure;
        changed.push_back(relative);
    }
    for (const auto& [relative, entry] : wanted) {
        const auto found = existing.find(relative);
        // An entry that is already equal is left untouched on disk and is not reported as changed.
        if (found != existing.end() && found->second == entry) continue;
        if (const auto failure = write_entry(top, relative, entry)) return *failure;
        changed.push_back(relative);
    }
    return changed;
}

}  // namespace golden
