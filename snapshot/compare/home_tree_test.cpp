/*
 * Checks, on real temporary directories, that reading, predicting, comparing and copying a tree
 * agree with one another. The tests that touch the disk lay out files and links, read them into a
 * `Tree` and compare whole maps, so a surplus entry fails as much as a missing one. The comparison
 * test builds both trees in memory. A tree entry holds no mode, so the copy test checks that
 * separately.
 */
#include "snapshot/compare/home_tree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>

#include "snapshot/compare/path_pattern.hpp"
#include "snapshot/compare/tree_test_support.hpp"

namespace golden {
namespace {

using Kind = TreeEntry::Kind;

using namespace tree_test;

TEST(HomeTree, RecordsFilesLinksAndEmptyDirectoriesButNotTheDirectoriesAboveThem) {
    const auto top = temp_dir();
    write(top.path() / "a/b.txt", "bee\n");
    fs::create_directories(top.path() / "a/empty");
    fs::create_directories(top.path() / "c/d");
    fs::create_symlink("../a/b.txt", top.path() / "c/d/link");
    // A link's entry holds the text of its target unresolved, so the target need not exist.
    fs::create_symlink("/nowhere", top.path() / "dangling");
    EXPECT_EQ(tree_at(top.path()), (Tree{{"a/b.txt", {Kind::file, "bee\n"}},
                                         {"a/empty", {Kind::empty_directory, ""}},
                                         {"c/d/link", {Kind::link, "../a/b.txt"}},
                                         {"dangling", {Kind::link, "/nowhere"}}}));
    // Neither a file, a link nor a directory: recorded, never opened (a FIFO would block).
    ASSERT_EQ(::mkfifo((top.path() / "a/fifo").c_str(), 0600), 0);
    EXPECT_EQ(tree_at(top.path()).at("a/fifo").kind, Kind::other);
}

TEST(HomeTree, LeavesOutWhatIsIgnoredAndADirectoryLeftWithNothingElseIsEmpty) {
    const auto top = temp_dir();
    write(top.path() / "repo/.git/HEAD", "ref\n");
    write(top.path() / "a.log", "x");
    write(top.path() / "sub/b.log", "y");
    const auto ignored = std::get<PathPatterns>(PathPatterns::parse("**/.git\n*.log\n"));
    auto read = read_tree(opened(top.path()), &ignored);
    ASSERT_TRUE(std::holds_alternative<Tree>(read));
    EXPECT_EQ(std::get<Tree>(read), (Tree{{"repo", {Kind::empty_directory, ""}},
                                          {"sub/b.log", {Kind::file, "y"}}}));
}

TEST(HomeTree, FilesKnownToBeThereGiveTheTreeThatReadingGives) {
    const std::map<std::string, std::string> files{{".cfg/settings.json", "{}\n"},
                                                   {".cfg/deep/inner/x.log", "x"},
                                                   {".cfg/deep/y", "y"},
                                                   {"top.log", "t"}};
    const auto top = temp_dir();
    for (const auto& [path, bytes] : files) write(top.path() / path, bytes);
    for (const char* patterns : {"", "*.log\n", "**/*.log\n.cfg/deep/y\n", ".cfg/deep\n",
                                 ".cfg/settings.json\n.cfg/deep\n", ".cfg\n", "**\n"}) {
        const auto ignored = std::get<PathPatterns>(PathPatterns::parse(patterns));
        auto read = read_tree(opened(top.path()), &ignored);
        ASSERT_TRUE(std::holds_alternative<Tree>(read)) << patterns;
        EXPECT_EQ(tree_of_files(files, &ignored), std::get<Tree>(read)) << patterns;
    }
    EXPECT_EQ(tree_of_files(files), tree_at(top.path()));
}

TEST(HomeTree, ComparisonNamesWhatIsMissingAddedOrDifferentInPathOrder) {
    const Tree expected{{"a", {Kind::file, "1"}}, {"b", {Kind::file, "2"}},
                        {"d", {Kind::link, "x"}}};
    // The entry d has the content "x" on both sides, so only its kind tells them apart; b is equal
    // and must not be reported.
    const Tree actual{{"b", {Kind::file, "2"}}, {"c", {Kind::empty_directory, ""}},
                      {"d", {Kind::file, "x"}}};
    EXPECT_EQ(compare_trees(expected, actual),
              (std::vector<TreeDifference>{{TreeDifference::Kind::missing, "a"},
                                           {TreeDifference::Kind::added, "c"},
                                           {TreeDifference::Kind::differs, "d"}}));
    EXPECT_TRUE(compare_trees(actual, actual).empty());
}

TEST(HomeTree, CopyKeepsLinksAsLinksAndModes) {
    const auto from = temp_dir();
    const auto into = temp_dir();
    write(from.path() / "bin/run", "#!/bin/sh\n");
    fs::permissions(from.path() / "bin/run", fs::perms::owner_all);
    fs::create_symlink("bin/run", from.path() / "run");
    // One byte longer than the 10 bytes copied over it, so a copy that did not truncate the file
    // would leave a trailing "n".
    write(into.path() / "bin/run", "overwritten");
    ASSERT_EQ(copy_tree(opened(from.path()), opened(into.path())), std::nullopt);
    EXPECT_EQ(tree_at(into.path()), tree_at(from.path()));
    EXPECT_EQ(fs::status(into.path() / "bin/run").permissions(), fs::perms::owner_all);

    // An error names the entry that failed, not the top.
    ASSERT_EQ(::mkfifo((from.path() / "bin/fifo").c_str(), 0600), 0);
    // An empty optional never equals a string, so a copy that wrongly succeeded would fail here
    // too.
    EXPECT_EQ(copy_tree(opened(from.path()), opened(into.path())),
              "could not copy " + (from.path() / "bin/fifo").string() +
                  ": it is neither a file, a symbolic link nor a directory");
}

}  // namespace
}  // namespace golden
