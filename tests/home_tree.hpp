#pragma once
// A home as a data case records it: the files with their contents, the symbolic links with their
// targets and the empty directories below a top directory, by relative path.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace golden {

struct TreeEntry {
    enum class Kind { file, link, empty_directory, other };
    Kind kind = Kind::file;
    std::string content;  // a file's bytes, a link's target

    bool operator==(const TreeEntry&) const = default;
};

// By path relative to the top, with "/" between names, in byte order.
using Tree = std::map<std::string, TreeEntry>;

// The tree below `top`, never following a symbolic link; an error is one line naming the path.
std::variant<Tree, std::string> read_tree(const std::filesystem::path& top);

// Copies the tree below `from` into the directory `into`: directories, files with their modes,
// symbolic links as links. An error is one line naming the path.
std::optional<std::string> copy_tree(const std::filesystem::path& from,
                                     const std::filesystem::path& into);

struct TreeDifference {
    enum class Kind { missing, added, differs };
    Kind kind;
    std::string path;

    bool operator==(const TreeDifference&) const = default;
};

// What `actual` lacks, has beyond, and holds otherwise than `expected`, by path.
std::vector<TreeDifference> compare_trees(const Tree& expected, const Tree& actual);

// Makes the tree below `top`, which now holds `existing`, hold `wanted`: each file is replaced at
// once, entries that are not wanted are removed, and what already matches is not touched. Gives
// the paths it changed, or the error that stopped it.
std::variant<std::vector<std::string>, std::string> update_tree(const std::filesystem::path& top,
                                                                const Tree& existing,
                                                                const Tree& wanted);

}  // namespace golden
