/*
 * Checks the promises of the system interface that hold whichever implementation was built: pipes
 * closed on exec, thread ids that are stable and distinct, and mount ids that agree from two
 * viewpoints. Where mounts cannot be told apart, that test is skipped.
 */
#include "platform/system_extras.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "platform/thread.hpp"

namespace platform {
namespace {

TEST(SystemExtras, APipeIsClosedOnExecAtBothEndsAndCarriesBytes) {
    int fds[2];
    ASSERT_FALSE(open_pipe(fds).has_value());
    const FileDescriptor read_end(fds[0]);
    const FileDescriptor write_end(fds[1]);
    for (const int fd : fds) EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
    // Making the pipe let go of the child starts: this would wait for ever otherwise.
    { const auto start = hold_child_starts(); }
    // Two bytes fit in the pipe's buffer, so one thread can write and then read without blocking.
    ASSERT_EQ(::write(write_end.get(), "ab", 2), 2);
    char bytes[2] = {};
    ASSERT_EQ(::read(read_end.get(), bytes, 2), 2);
    EXPECT_EQ(std::string_view(bytes, 2), "ab");
}

TEST(SystemExtras, AThreadKeepsItsIdAndNoOtherThreadHasIt) {
    const std::uint64_t here = current_thread_id();
    EXPECT_EQ(current_thread_id(), here);
    // Starts out equal to here, so the test fails if the thread stores nothing.
    std::uint64_t there = here;
    std::thread([&there] { there = current_thread_id(); }).join();
    EXPECT_NE(there, here);
}

TEST(SystemExtras, AMountIsTheSameSeenFromAboveAndFromWithin) {
    const FileDescriptor root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor top(::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(root.is_open() && top.is_open());
    const auto within = mount_id(top.get(), "");
    if (!within) GTEST_SKIP() << "this system tells mounts apart by their device alone";
    // Looked up by name from the root, /tmp must give the mount on top of it, even when that is
    // not the root's own.
    EXPECT_EQ(mount_id(root.get(), "tmp"), within);
}

}  // namespace
}  // namespace platform
