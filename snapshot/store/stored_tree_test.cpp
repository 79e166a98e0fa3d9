#include "snapshot/store/stored_tree.hpp"

#include <gtest/gtest.h>

namespace golden {
namespace {

using Kind = TreeEntry::Kind;

const TreeEntry empty{Kind::empty_directory, ""};
const TreeEntry marker{Kind::file, ""};

TEST(StoredTree, KeepsEmptyDirectoriesAsMarkersAndReadsThemBack) {
    const Tree tree{{"a/empty", empty}, {"a/f", {Kind::file, "x\n"}}, {"e", empty},
                    {"l", {Kind::link, "e"}}};
    const Tree stored = stored_form(tree);
    EXPECT_EQ(stored, (Tree{{"a/empty/.golden-empty", marker}, {"a/f", {Kind::file, "x\n"}},
                            {"e/.golden-empty", marker}, {"l", {Kind::link, "e"}}}));
    EXPECT_EQ(from_stored_form(stored), tree);
}

TEST(StoredTree, OnlyALoneEmptyMarkerStandsForADirectory) {
    const Tree stored{
        // A directory stored by hand, without a marker, is empty too.
        {"bare", empty},
        // Beside other entries, before and after it in order, a marker stands for nothing.
        {"d/-first", {Kind::file, "1"}}, {"d/.golden-empty", marker},
        {"e/.golden-empty", marker}, {"e/z", {Kind::file, "2"}},
        // A marker with content, at the top, or as a link is an entry like any other.
        {"f/.golden-empty", {Kind::file, "text"}}, {".golden-empty", marker},
        {"g/.golden-empty", {Kind::link, "x"}},
        {"h/.golden-empty", marker}};
    EXPECT_EQ(from_stored_form(stored),
              (Tree{{"bare", empty}, {"d/-first", {Kind::file, "1"}}, {"e/z", {Kind::file, "2"}},
                    {"f/.golden-empty", {Kind::file, "text"}}, {".golden-empty", marker},
                    {"g/.golden-empty", {Kind::link, "x"}}, {"h", empty}}));
}

}  // namespace
}  // namespace golden
