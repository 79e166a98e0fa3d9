/*
 * Runs tree updates on real temporary directories and reads the result back with tree_at. One test
 * covers each kind of change next to a file that must stay untouched, the other puts links to an
 * outside directory in the tree's way.
 */
#include "snapshot/store/golden_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "snapshot/compare/tree_test_support.hpp"

namespace golden {
namespace {

using Kind = TreeEntry::Kind;

using namespace tree_test;

// Uses lstat, so a link gives its own inode and not its target's. A failed call gives 0.
ino_t inode_of(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(GoldenTree, UpdateMakesTheTreeTheWantedOneAndLeavesMatchingFilesAlone) {
    const auto top = temp_dir();
    write(top.path() / "same.txt", "same\n");
    write(top.path() / "changed.txt", "old\n");
    write(top.path() / "stale/deep/file", "gone\n");
    write(top.path() / "becomes_dir", "file now\n");
    // An empty directory where a file is wanted, the reverse of `becomes_dir` above, so both
    // changes of kind are covered.
    fs::create_directories(top.path() / "becomes_file");
    const ino_t same_inode = inode_of(top.path() / "same.txt");

    const Tree wanted{{"same.txt", {Kind::file, "same\n"}},
                      {"changed.txt", {Kind::file, "new\n"}},
                      {"becomes_dir/inner", {Kind::file, "x"}},
                      {"becomes_file", {Kind::file, "y"}},
                      {"link", {Kind::link, "same.txt"}},
                      {"new/empty", {Kind::empty_directory, ""}}};
    const auto changed = update_tree(opened(top.path()), tree_at(top.path()), wanted);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(changed))
        << std::get<std::string>(changed);

    EXPECT_EQ(tree_at(top.path()), wanted);
    EXPECT_FALSE(fs::exists(top.path() / "stale")) << "emptied directories go with their files";
    // Replacing a file by rename would give it another inode even with equal content, so an
    // unchanged inode shows that the file was not rewritten.
    EXPECT_EQ(inode_of(top.path() / "same.txt"), same_inode);
    const auto& paths = std::get<std::vector<std::string>>(changed);
    EXPECT_EQ(std::ranges::count(paths, "same.txt"), 0);
    EXPECT_EQ(std::ranges::count(paths, "stale/deep/file"), 1);
    EXPECT_EQ(std::ranges::count(paths, "link"), 1);
}

TEST(GoldenTree, UpdateNeverWritesOrRemovesThroughALinkInTheTree) {
    const auto top = temp_dir();
    const auto outside = temp_dir();
    write(outside.path() / "precious", "keep\n");
    fs::create_symlink(outside.path(), top.path() / "dir_link");
    fs::create_symlink(outside.path(), top.path() / "stale_link");
    const Tree existing = tree_at(top.path());

    // A file below what is now a link, and the link's own removal.
    const Tree wanted{{"dir_link/precious", {Kind::file, "overwritten?\n"}},
                      {"dir_link/new", {Kind::file, "new\n"}}};
    // Neither link is a wanted entry, so both are removed as links. `dir_link` is then made as a
    // real directory for the two files, and `precious` in it is a new file, separate from the one
    // outside.
    write_golden_tree(opened(top.path()), existing, wanted, runner::SourcePosition::current());
    EXPECT_EQ(tree_at(top.path()), wanted);
    EXPECT_EQ(tree_at(outside.path()), (Tree{{"precious", {Kind::file, "keep\n"}}}));
}

}  // namespace
}  // namespace golden
