/*
 * Checks home_change and holds_path on small trees written out by hand. The rows dwell on the
 * cases where a path changes between file and directory, and on siblings whose names sort between
 * a directory and its contents.
 */
#include "snapshot/compare/home_change.hpp"

#include <gtest/gtest.h>

namespace golden {
namespace {

using Kind = TreeEntry::Kind;

const TreeEntry file_a{Kind::file, "a\n"};
const TreeEntry file_b{Kind::file, "b\n"};
const TreeEntry empty{Kind::empty_directory, ""};
const TreeEntry link{Kind::link, "target"};

TEST(HomeChange, KeepsOnlyWhatTheRunsMadeChangedOrRemoved) {
    struct Row {
        const char* what;
        Tree before;
        Tree after;
        HomeChange change;
    };
    // Changing places is not symmetrical. A directory in place of the file "f" lists "f" as
    // removed and "f/g" as changed, but a file in place of the empty directory "e" is only a
    // change, since the path "e" still exists. Emptying "d" lists "d/x" as removed and leaves "d"
    // itself out.
    const Row rows[] = {
        {"nothing done", {{"s", file_a}, {"d/x", file_a}}, {{"s", file_a}, {"d/x", file_a}}, {}},
        {"new, changed and removed",
         {{"same", file_a}, {"edited", file_a}, {"gone", file_a}, {"l", link}},
         {{"same", file_a}, {"edited", file_b}, {"new/f", file_a}, {"l", file_a}},
         {{{"edited", file_b}, {"l", file_a}, {"new/f", file_a}}, {"gone"}}},
        {"a directory emptied stays a directory", {{"d/x", file_a}}, {{"d", empty}},
         {{}, {"d/x"}}},
        {"an empty directory filled stays a directory", {{"d", empty}}, {{"d/x", file_a}},
         {{{"d/x", file_a}}, {}}},
        {"a new empty directory", {{"s", file_a}}, {{"s", file_a}, {"e", empty}},
         {{{"e", empty}}, {}}},
        {"a file in a directory's place", {{"d/x", file_a}, {"d/y", file_a}}, {{"d", file_b}},
         {{{"d", file_b}}, {"d/x", "d/y"}}},
        {"a directory in a file's place", {{"f", file_a}}, {{"f/g", file_a}},
         {{{"f/g", file_a}}, {"f"}}},
        {"a file in an empty directory's place", {{"e", empty}}, {{"e", file_a}},
         {{{"e", file_a}}, {}}},
        // "d b" sorts between "d" and "d/x": the directory is still found.
        {"a sibling sharing a prefix", {{"d/x", file_a}}, {{"d b", file_a}, {"d/x", file_a}},
         {{{"d b", file_a}}, {}}},
        {"a removed sibling sharing a prefix", {{"d b", file_a}, {"d/x", file_a}},
         {{"d/x", file_a}}, {{}, {"d b"}}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(home_change(row.before, row.after), row.change) << row.what;
    }
}

TEST(HomeChange, FindsEntriesAndTheDirectoriesAboveThem) {
    // A space sorts before "/", so a search for "a" lands on "a b" first and has to look again for
    // "a/".
    const Tree tree{{"a b", file_a}, {"a/b/c", file_a}, {"e", empty}};
    for (const char* path : {"a b", "a", "a/b", "a/b/c", "e"}) EXPECT_TRUE(holds_path(tree, path)) << path;
    // A path with a trailing slash is not found, even where the directory it names exists.
    for (const char* path : {"a/b/c/d", "a/", "b", "a/c", "a b/x", "e/x", "a/b/"}) {
        EXPECT_FALSE(holds_path(tree, path)) << path;
    }
}

}  // namespace
}  // namespace golden
