/*
 * Follows real descriptors through moves, assignment and release, and asks the kernel after those
 * steps which of them are still open.
 */
#include "platform/file_descriptor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

// F_GETFD changes nothing and fails with EBADF on a closed descriptor.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(FileDescriptor, OnlyTheLastOwnerClosesItAndOnlyOnce) {
    const int first = open_null();
    const int second = open_null();
    ASSERT_TRUE(is_open(first) && is_open(second));
    {
        FileDescriptor owner(first);
        FileDescriptor moved(std::move(owner));
        EXPECT_FALSE(owner.is_open());
        EXPECT_EQ(moved.get(), first);
        FileDescriptor target(second);
        target = std::move(moved);
        // Assignment closes what the target held before it takes over the other descriptor.
        EXPECT_FALSE(is_open(second)) << "the replaced descriptor is closed";
        EXPECT_TRUE(is_open(first));
        EXPECT_EQ(target.get(), first);
    }
    // Of the three owners leaving the block, only `target` still held a descriptor.
    EXPECT_FALSE(is_open(first));
}

TEST(FileDescriptor, ReleasedDescriptorStaysOpen) {
    const int fd = open_null();
    {
        FileDescriptor owner(fd);
        EXPECT_EQ(owner.release(), fd);
        EXPECT_FALSE(owner.is_open());
    }
    // After the release the owner's destructor had nothing to close.
    EXPECT_TRUE(is_open(fd));
    ::close(fd);
}

}  // namespace
}  // namespace platform
