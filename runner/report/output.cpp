#include "runner/report/output.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace runner {

int write_all(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void FdSink::write(std::string_view bytes) {
    if (const int error = write_all(fd_, bytes); error != 0) {
        throw OutputError(platform::OsError(error).describe());
    }
}

}  // namespace runner
