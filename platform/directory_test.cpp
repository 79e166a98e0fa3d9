/*
 * Checks on real temporary directories that work done through a Directory stays inside it. The
 * tests plant links that lead to a second directory, act on them through the first, and then look
 * at both: the link may change or go, its target may not. Results are read back by path with the
 * standard library or read_file, independently of the descriptor under test.
 */
#include "platform/directory.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/temp_dir.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::ranges::sort(names);
    return names;
}

// Links in `root` point into `outside`, which stands for what must stay untouched. Both
// directories have to outlive the Directory opened on the first.
struct Fixture {
    TempDir root = std::get<TempDir>(TempDir::create());
    TempDir outside = std::get<TempDir>(TempDir::create());

    Directory open() const { return std::get<Directory>(Directory::open(root.path())); }
};

TEST(Directory, AChildThatIsALinkIsNeverFollowedNotEvenToMakeIt) {
    const Fixture fixture;
    fs::create_symlink(fixture.outside.path(), fixture.root.path() / "linked");
    ASSERT_FALSE(write_file(fixture.root.path() / "file", "x"));
    const Directory directory = fixture.open();

    // Asking for creation must not change the answer: child makes a directory only after ENOENT,
    // and both names exist.
    for (const bool create : {false, true}) {
        const auto linked = directory.child("linked", create);
        ASSERT_TRUE(std::holds_alternative<OsError>(linked));
        // The failed open may give ENOTDIR for the link; child then looks at the entry itself,
        // finds a link and reports ELOOP. The regular file below keeps its ENOTDIR.
        EXPECT_EQ(std::get<OsError>(linked).code(), ELOOP);
        const auto file = directory.child("file", create);
        ASSERT_TRUE(std::holds_alternative<OsError>(file));
        EXPECT_EQ(std::get<OsError>(file).code(), ENOTDIR);
    }
    EXPECT_EQ(std::get<OsError>(directory.child("missing", false)).code(), ENOENT);
    const auto made = directory.child("made", true);
    ASSERT_TRUE(std::holds_alternative<Directory>(made));
    EXPECT_EQ(std::get<Directory>(made).path(), fixture.root.path() / "made");
    EXPECT_TRUE(names_in(fixture.outside.path()).empty());
}

TEST(Directory, RemovingALinkRemovesTheLinkAndNothingItPointsTo) {
    const Fixture fixture;
    ASSERT_FALSE(write_file(fixture.outside.path() / "precious", "keep"));
    fs::create_symlink(fixture.outside.path(), fixture.root.path() / "linked");
    const Directory directory = fixture.open();
    // An empty optional means success, so the expectation is that no failure came back.
    EXPECT_FALSE(directory.remove("linked"));
    EXPECT_TRUE(names_in(fixture.root.path()).empty());
    EXPECT_EQ(names_in(fixture.outside.path()), std::vector<std::string>{"precious"});
}

TEST(Directory, ReplacementsGoThroughUniqueTemporariesAndNeverTouchOtherEntries) {
    const Fixture fixture;
    // Names the temporaries once had: real files of these names stay as they are.
    ASSERT_FALSE(write_file(fixture.root.path() / ".target.link", "mine"));
    ASSERT_FALSE(write_file(fixture.root.path() / ".golden.XXXXXX", "mine too"));
    const Directory directory = fixture.open();

    EXPECT_FALSE(directory.replace_link("target", "elsewhere"));
    // The second call meets the link left by the first. Making a link directly under that name
    // would give EEXIST; renaming a temporary over it succeeds.
    EXPECT_FALSE(directory.replace_link("target", "again"));
    EXPECT_FALSE(directory.replace_file("golden", "new\n"));
    EXPECT_EQ(fs::read_symlink(fixture.root.path() / "target"), "again");
    EXPECT_EQ(std::get<std::string>(read_file(fixture.root.path() / "golden")), "new\n");
    EXPECT_EQ(std::get<std::string>(read_file(fixture.root.path() / ".target.link")), "mine");
    EXPECT_EQ(std::get<std::string>(read_file(fixture.root.path() / ".golden.XXXXXX")), "mine too");
    // The full list also shows that no temporary was left behind.
    EXPECT_EQ(names_in(fixture.root.path()),
              (std::vector<std::string>{".golden.XXXXXX", ".target.link", "golden", "target"}));

    // A file written where a link to a file outside stands replaces the link, not the file.
    ASSERT_FALSE(write_file(fixture.outside.path() / "precious", "keep"));
    fs::create_symlink(fixture.outside.path() / "precious", fixture.root.path() / "via");
    // The look at "via" finds a link, so no mode or owner is taken over, and the rename replaces
    // the link itself.
    EXPECT_FALSE(directory.replace_file("via", "inside"));
    EXPECT_FALSE(fs::is_symlink(fixture.root.path() / "via"));
    EXPECT_EQ(std::get<std::string>(read_file(fixture.outside.path() / "precious")), "keep");
}

TEST(Directory, RemoveIfEmptyLeavesADirectoryThatHoldsSomething) {
    const Fixture fixture;
    fs::create_directories(fixture.root.path() / "full/inner");
    fs::create_directories(fixture.root.path() / "empty");
    const Directory directory = fixture.open();
    // A directory that holds something gives the value false, not an OsError.
    EXPECT_EQ(std::get<bool>(directory.remove_if_empty("full")), false);
    EXPECT_EQ(std::get<bool>(directory.remove_if_empty("empty")), true);
    EXPECT_EQ(names_in(fixture.root.path()), std::vector<std::string>{"full"});
}

}  // namespace
}  // namespace platform
