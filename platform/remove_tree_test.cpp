#include "platform/remove_tree.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/temp_dir.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

TempDir make_temp_dir() { return std::get<TempDir>(TempDir::create()); }

// Runs `body` in a child process and returns its exit status, or -1 when it did not exit.
template <class Body>
int in_child(Body body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Nests `depth` directories named "d" below `top`, with a file at the bottom.
void nest(const fs::path& top, int depth) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        ::mkdirat(fd, "d", 0700);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(::openat(fd, "file", O_WRONLY | O_CREAT, 0600));
    ::close(fd);
}

TEST(RemoveTree, RemovesADeepTreeWithFewDescriptorsAndLittleStack) {
    TempDir parent = make_temp_dir();
    const fs::path top = parent.path() / "deep";
    fs::create_directory(top);
    // Deep enough to overflow the stack below if each level took a frame (removing directories
    // is slow on some disks: thousands of levels take seconds).
    nest(top, 2000);
    // Ten descriptors, standard streams included, and a small stack: neither grows with depth.
    const int status = in_child([&] {
        const rlimit descriptors{10, 10};
        const rlimit stack{256 << 10, 256 << 10};
        if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0 || ::setrlimit(RLIMIT_STACK, &stack) != 0) {
            return 2;
        }
        return remove_tree(top) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(top));
}

TEST(RemoveTree, APathAlreadyGoneIsNoFailure) {
    const TempDir parent = make_temp_dir();
    EXPECT_FALSE(remove_tree(parent.path() / "missing"));
}

TEST(RemoveTree, NamesWhatCannotBeRemovedAndRemovesTheRest) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make an entry its user cannot remove";
    // A directory of root's inside a home of nobody's: nobody can remove neither it nor its file.
    TempDir parent = make_temp_dir();
    fs::permissions(parent.path(), fs::perms::all | fs::perms::sticky_bit);
    const fs::path home = parent.path() / "home";
    fs::create_directories(home / "locked");
    std::ofstream(home / "locked" / "file") << "x";
    fs::create_directories(home / "free" / "inner");
    constexpr uid_t nobody = 65534;
    ASSERT_EQ(::chown(home.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown((home / "free").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown((home / "free" / "inner").c_str(), nobody, nobody), 0);

    const int status = in_child([&] {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) return 2;
        const auto failure = remove_tree(home);
        if (!failure) return 3;
        const bool named = failure->path == home / "locked" / "file" &&
                           failure->error.code() == EACCES && failure->others == 0 &&
                           describe(*failure) == "could not remove " + (home / "locked/file").string() +
                                                     ": Permission denied (os error 13)";
        return named ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "2: no user change, 3: no failure reported, 1: a wrong one";
    EXPECT_TRUE(fs::exists(home / "locked" / "file"));
    EXPECT_FALSE(fs::exists(home / "free"));
}

}  // namespace
}  // namespace platform
