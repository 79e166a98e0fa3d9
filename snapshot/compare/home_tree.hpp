#pragma once
// A home as a data case records it: the files with their contents, the symbolic links with their
// targets and the empty directories below a top directory, by relative path. Every operation works
// relative to directories it holds open and never follows a symbolic link below its top.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "golden/platform/directory.hpp"

namespace golden {

struct TreeEntry {
    enum class Kind { file, link, empty_directory, other };
    Kind kind = Kind::file;
    std::string content;  // a file's bytes, a link's target

    bool operator==(const TreeEntry&) const = default;
};

// By path relative to the top, with "/" between names, in byte order.
using Tree = std::map<std::string, TreeEntry>;

// "DOING PATH: REASON", the line with which an operation on a tree names the entry that failed.
std::string tree_error(std::string_view doing, const std::filesystem::path& path,
                       std::string_view reason);
std::string tree_error(std::string_view doing, const std::filesystem::path& path,
                       const platform::OsError& error);

class PathPatterns;

// The tree below `top`. Anything that is neither a file, a link nor a directory is an entry of
// kind `other`, never opened. What `ignored` matches is not looked at: a directory that holds
// nothing else is empty. An error is one line naming the entry that failed.
std::variant<Tree, std::string> read_tree(const platform::Directory& top,
                                          const PathPatterns* ignored = nullptr);

// The tree that read_tree gives of a top directory holding exactly `files` (by relative path, "/"
// between names, with their bytes) and the directories above them, without reading it.
Tree tree_of_files(const std::map<std::string, std::string>& files,
                   const PathPatterns* ignored = nullptr);

// Copies the tree below `from` into `into`: directories and files with their modes, symbolic links
// as links, over what `into` holds already. An error is one line naming the entry that failed.
std::optional<std::string> copy_tree(const platform::Directory& from,
                                     const platform::Directory& into);

struct TreeDifference {
    enum class Kind { missing, added, differs };
    Kind kind;
    std::string path;

    bool operator==(const TreeDifference&) const = default;
};

// What `actual` lacks, has beyond, and holds otherwise than `expected`, by path.
std::vector<TreeDifference> compare_trees(const Tree& expected, const Tree& actual);

}  // namespace golden
