/*
 * Keeps a descriptor from being closed twice: ownership leaves -1 behind, which reset() takes as
 * nothing to close.
 */
#include "platform/file_descriptor.hpp"

#include <unistd.h>

namespace platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void FileDescriptor::reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace platform
