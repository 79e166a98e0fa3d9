/*
 * Runs replace_file in a fresh temporary directory: over an existing file, for a new name, and
 * against a directory it cannot replace. Besides content, mode and owner, the tests list the
 * directory afterwards, because a leftover temporary file would show up there. A false result from
 * write_file or replace_file means success.
 */
#include "platform/replace_file.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/temp_dir.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Sorted because directory_iterator gives entries in no specified order.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// lstat reports on the entry itself, so a symbolic link put in the file's place would not pass for
// the file.
struct stat status_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

TEST(ReplaceFile, NewContentKeepsTheModeAndOwnerOfTheFileItReplaces) {
    const TempDir dir = std::get<TempDir>(TempDir::create());
    const fs::path path = dir.path() / "golden";
    ASSERT_FALSE(write_file(path, "old"));
    // Differs from the 0644 that a new file gets in the next test, so a mode that was not carried
    // over is noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Only the superuser can give a file away; others check the mode alone.
    const bool superuser = ::geteuid() == 0;
    if (superuser) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }

    EXPECT_FALSE(replace_file(path, "new\n"));
    EXPECT_EQ(std::get<std::string>(read_file(path)), "new\n");
    const struct stat info = status_of(path);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (superuser) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"golden"});
}

TEST(ReplaceFile, ANewFileIsReadableByAllAndAFailureLeavesNoTemporaryFile) {
    const TempDir dir = std::get<TempDir>(TempDir::create());
    EXPECT_FALSE(replace_file(dir.path() / "made", "x"));
    EXPECT_EQ(status_of(dir.path() / "made").st_mode & 07777, 0644u);

    // A directory cannot be replaced by a file: the rename fails after the write.
    fs::create_directory(dir.path() / "taken");
    const auto error = replace_file(dir.path() / "taken", "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), EISDIR);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"made", "taken"}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "taken"));
}

}  // namespace
}  // namespace platform
