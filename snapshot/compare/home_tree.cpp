/*
 * Reads a directory into a sorted map from relative path to entry, builds the same kind of map
 * from files held in memory, copies a directory, and lists how two maps differ. Reading and
 * copying share one walk over a listing and recurse into directories; the first error stops the
 * walk and travels up as finished text. A directory gets an entry of its own only when nothing
 * below it was recorded. Building from files and comparing both rely on the map's path order.
 */
#include "snapshot/compare/home_tree.hpp"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "golden/platform/file.hpp"
#include "snapshot/compare/path_pattern.hpp"

namespace golden {
namespace {

using platform::Directory;
using platform::DirectoryEntry;
using platform::OsError;

// Calls `visit` with each entry of `directory` until one gives an error; a listing that fails is
// named as `doing` the directory.
template <typename Visit>
std::optional<std::string> for_each_entry(const Directory& directory, std::string_view doing,
                                          Visit visit) {
    // The whole listing is in hand before the first visit.
    auto entries = directory.entries();
    if (const auto* error = std::get_if<OsError>(&entries)) {
        return tree_error(doing, directory.path(), *error);
    }
    for (const DirectoryEntry& entry : std::get<std::vector<DirectoryEntry>>(entries)) {
        if (auto error = visit(entry)) return error;
    }
    return std::nullopt;
}

// The bytes of the regular file `name`; never opens anything else.
std::variant<std::string, OsError> read_entry(const Directory& directory, const std::string& name) {
    // The flags matter when the name is not a regular file. O_NOFOLLOW makes a symbolic link fail
    // with ELOOP, O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const platform::FileDescriptor file(::openat(
        directory.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.is_open()) return OsError(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return OsError(errno);
    // EINVAL stands for "not a regular file"; read_listed relies on it to tell a changed entry
    // from a real failure.
    if (!S_ISREG(status.st_mode)) return OsError(EINVAL);
    return platform::read_to_end(file, static_cast<std::size_t>(status.st_size));
}

std::variant<std::string, OsError> link_target(const Directory& directory,
                                               const std::string& name, const struct stat& status) {
    // Some file systems report a size of 0 for links, as Linux does under /proc, so the buffer
    // then starts at 256 bytes.
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256), '\0');
    for (;;) {
        const ssize_t size = ::readlinkat(directory.fd(), name.c_str(), target.data(), target.size());
        if (size < 0) return OsError(errno);
        // readlinkat cuts a long target without an error, so a full buffer may hold only part of
        // it. A link of 10 bytes fills its first buffer of 10, and the second try with 20 shows
        // that the target is complete.
        if (static_cast<std::size_t>(size) < target.size()) {
            target.resize(static_cast<std::size_t>(size));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Fills the caller's tree, which must outlive the reader, as must the patterns. After an error the
// tree holds whatever was read up to then.
class TreeReader {
public:
    TreeReader(Tree& tree, const PathPatterns* ignored) : tree_(tree), ignored_(ignored) {}

    // The prefix is empty at the top and ends in "/" below it, so that prefix and name joined give
    // the path relative to the top.
    std::optional<std::string> read(const Directory& directory, const std::string& prefix) {
        return for_each_entry(directory, "could not read", [&](const DirectoryEntry& entry) {
            return read_listed(directory, prefix, entry);
        });
    }

private:
    using Type = DirectoryEntry::Type;

    // The listing's type spares a look at the entry; one that is no longer of that type is looked
    // at as one the listing could not type.
    std::optional<std::string> read_listed(const Directory& directory, const std::string& prefix,
                                           const DirectoryEntry& listed) {
        const std::string& name = listed.name;
        const std::string relative = prefix + name;
        // Tested before anything is opened, so an ignored directory is not entered. Ignored
        // entries leave no trace in the tree: a directory that holds nothing else is recorded as
        // empty.
        if (ignored_ != nullptr && ignored_->matches(relative)) return std::nullopt;
        const std::filesystem::path shown = directory.path() / name;
        if (listed.type == Type::directory) {
            auto child = directory.child(name, false);
            if (const auto* opened = std::get_if<Directory>(&child)) {
                return read_directory(*opened, relative);
            }
            const int error = std::get<OsError>(child).code();
            // These two codes mean that the name no longer leads to a directory, so the entry is
            // looked at afresh below; other errors end the read.
            if (error != ENOTDIR && error != ELOOP) {
                return tree_error("could not read", shown, std::get<OsError>(child));
            }
        } else if (listed.type == Type::regular) {
            auto content = read_entry(directory, name);
            if (auto* bytes = std::get_if<std::string>(&content)) {
                tree_.emplace(relative, TreeEntry{TreeEntry::Kind::file, std::move(*bytes)});
                return std::nullopt;
            }
            const int error = std::get<OsError>(content).code();
            if (error != EINVAL && error != ELOOP) {
                return tree_error("could not read", shown, std::get<OsError>(content));
            }
        }
        // Reached by links, special files and entries the listing could not type, as well as by
        // those whose type has changed since the listing.
        return read_looked_at(directory, relative, name);
    }

    std::optional<std::string> read_directory(const Directory& directory,
                                              const std::string& relative) {
        const std::size_t before = tree_.size();
        if (auto error = read(directory, relative + "/")) return error;
        // An unchanged size means that nothing below was recorded. With one file "d/x" the tree
        // grows by one and "d" needs no entry; a nested empty directory counts too, as it adds its
        // own.
        if (tree_.size() == before) {
            tree_.emplace(relative, TreeEntry{TreeEntry::Kind::empty_directory, {}});
        }
        return std::nullopt;
    }

    std::optional<std::string> read_looked_at(const Directory& directory,
                                              const std::string& relative,
                                              const std::string& name) {
        const std::filesystem::path shown = directory.path() / name;
        // This is the last look: if the entry changes type again before it is opened, that is
        // reported as an error rather than tried once more.
        const auto status = directory.status_of(name);
        if (const auto* error = std::get_if<OsError>(&status)) {
            return tree_error("could not read", shown, *error);
        }
        const mode_t mode = std::get<struct stat>(status).st_mode;
        if (S_ISDIR(mode)) {
            auto child = directory.child(name, false);
            if (const auto* error = std::get_if<OsError>(&child)) {
                return tree_error("could not read", shown, *error);
            }
            return read_directory(std::get<Directory>(child), relative);
        }
        // Sockets, FIFOs and devices keep this kind, with no content, and are never opened from
        // here.
        TreeEntry entry{TreeEntry::Kind::other, {}};
        if (S_ISREG(mode)) {
            auto content = read_entry(directory, name);
            if (const auto* error = std::get_if<OsError>(&content)) {
                return tree_error("could not read", shown, *error);
            }
            entry = {TreeEntry::Kind::file, std::move(std::get<std::string>(content))};
        } else if (S_ISLNK(mode)) {
            auto target = link_target(directory, name, std::get<struct stat>(status));
            if (const auto* error = std::get_if<OsError>(&target)) {
                return tree_error("could not read", shown, *error);
            }
            entry = {TreeEntry::Kind::link, std::move(std::get<std::string>(target))};
        }
        tree_.emplace(relative, std::move(entry));
        return std::nullopt;
    }

    Tree& tree_;
    const PathPatterns* ignored_;
};

// Copies the entry `name` of `from` into `into`.
std::optional<std::string> copy_entry(const Directory& from, const Directory& into,
                                      const std::string& name) {
    const std::filesystem::path shown = from.path() / name;
    const auto status = from.status_of(name);
    if (const auto* error = std::get_if<OsError>(&status)) {
        return tree_error("could not copy", shown, *error);
    }
    const struct stat& info = std::get<struct stat>(status);
    // Keeps the permission bits together with the set-ID and sticky bits, and drops the file type.
    const mode_t mode = info.st_mode & 07777;
    if (S_ISDIR(info.st_mode)) {
        auto source = from.child(name, false);
        if (const auto* error = std::get_if<OsError>(&source)) {
            return tree_error("could not copy", shown, *error);
        }
        auto target = into.child(name, true);
        if (const auto* error = std::get_if<OsError>(&target)) {
            // The inner message names the target and becomes the reason of the outer one, giving
            // "could not copy A: into B: reason".
            return tree_error("could not copy", shown, tree_error("into", into.path() / name, *error));
        }
        // Passed on as it is, because it already names the deeper path that failed.
        if (auto error = copy_tree(std::get<Directory>(source), std::get<Directory>(target))) {
            return error;
        }
        // Last, so that a directory without write permission was filled first.
        if (::fchmod(std::get<Directory>(target).fd(), mode) != 0) {
            return tree_error("could not copy", shown, OsError(errno));
        }
        return std::nullopt;
    }
    if (S_ISLNK(info.st_mode)) {
        auto target = link_target(from, name, info);
        if (const auto* error = std::get_if<OsError>(&target)) {
            return tree_error("could not copy", shown, *error);
        }
        if (auto error = into.replace_link(name, std::get<std::string>(target))) {
            return tree_error("could not copy", shown, *error);
        }
        return std::nullopt;
    }
    // Stricter than reading, which records such entries as another kind: a copy refuses them, and
    // the whole copy stops.
    if (!S_ISREG(info.st_mode)) {
        return tree_error("could not copy", shown,
                          "it is neither a file, a symbolic link nor a directory");
    }
    auto content = read_entry(from, name);
    if (const auto* error = std::get_if<OsError>(&content)) {
        return tree_error("could not copy", shown, *error);
    }
    // Created for the owner alone, and given its real mode by fchmod once written. A mode passed
    // to openat would be narrowed by the umask and would not apply to a file that already exists.
    const platform::FileDescriptor file(::openat(into.fd(), name.c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                                                 0600));
    // Each step runs only if those before it succeeded, and errno is read right after the call
    // that set it, before another call can overwrite it.
    std::optional<OsError> error;
    if (!file.is_open()) error = OsError(errno);
    if (!error) error = platform::write_all(file, std::get<std::string>(content));
    if (!error && ::fchmod(file.get(), mode) != 0) error = OsError(errno);
    if (error) return tree_error("could not copy", shown, *error);
    return std::nullopt;
}

}  // namespace

std::string tree_error(std::string_view doing, const std::filesystem::path& path,
                       std::string_view reason) {
    return std::string(doing) + " " + path.string() + ": " + std::string(reason);
}

std::string tree_error(std::string_view doing, const std::filesystem::path& path,
                       const OsError& error) {
    return tree_error(doing, path, error.describe());
}

std::variant<Tree, std::string> read_tree(const Directory& top, const PathPatterns* ignored) {
    Tree tree;
    // On an error the partly filled tree is dropped and only the message is returned.
    if (auto error = TreeReader(tree, ignored).read(top, "")) return std::move(*error);
    return tree;
}

Tree tree_of_files(const std::map<std::string, std::string>& files, const PathPatterns* ignored) {
    const auto kept = [ignored](std::string_view path) {
        return ignored == nullptr || !ignored->matches(path);
    };
    Tree tree;
    std::set<std::string> directories;
    for (const auto& [path, bytes] : files) {
        // Collects each directory above the file: "a/b/c" gives "a" and "a/b". This happens for
        // ignored files too, so that a directory left with nothing still shows up as empty, as it
        // does when read from disk.
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            directories.insert(path.substr(0, slash));
        }
        if (kept(path)) tree.emplace(path, TreeEntry{TreeEntry::Kind::file, bytes});
    }
    // A directory sorts before what lies below it: backwards, what a directory holds is settled
    // before the directory itself, an emptied one included.
    for (auto directory = directories.rbegin(); directory != directories.rend(); ++directory) {
        if (!kept(*directory)) continue;
        const std::string prefix = *directory + "/";
        // The first key not before the prefix tells enough: if it does not start with the prefix,
        // no key does. When "a/b" is left empty it is added first, so "a" then finds it below and
        // gets no entry.
        const auto below = tree.lower_bound(prefix);
        if (below == tree.end() || !below->first.starts_with(prefix)) {
            tree.emplace(*directory, TreeEntry{TreeEntry::Kind::empty_directory, {}});
        }
    }
    return tree;
}

std::optional<std::string> copy_tree(const Directory& from, const Directory& into) {
    return for_each_entry(from, "could not copy", [&](const DirectoryEntry& entry) {
        return copy_entry(from, into, entry.name);
    });
}

// Walks both maps side by side in path order, so one pass is enough and the differences come out
// sorted by path. Expected "a", "b" against actual "b", "c" gives "a" missing, compares the two
// "b" entries, and gives "c" added.
std::vector<TreeDifference> compare_trees(const Tree& expected, const Tree& actual) {
    std::vector<TreeDifference> differences;
    auto want = expected.begin();
    auto have = actual.begin();
    while (want != expected.end() || have != actual.end()) {
        // The smaller path cannot appear later in the other map, so it is settled at once and only
        // its own side moves on. A side that has run out leaves the rest of the other as missing
        // or added.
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

}  // namespace golden
