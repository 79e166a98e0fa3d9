// The POSIX fallbacks for processes: no orphan is adopted and no process table read, exits are
// looked for at short intervals, pipes keep their size, and a pipe is made closed-on-exec while
// no child starts.

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "platform/system_extras.hpp"

namespace platform {
namespace {

// Never destroyed: cases that a run abandoned may still start children while the process exits.
std::shared_mutex& child_starts() {
    static auto* const lock = new std::shared_mutex;
    return *lock;
}

}  // namespace

bool orphans_can_be_adopted() { return false; }

bool become_orphan_reaper() { return false; }

bool signal_on_parent_death(int) { return false; }

std::vector<ChildProcess> children_of_this_process() { return {}; }

FileDescriptor exit_descriptor(pid_t) { return FileDescriptor(); }

void enlarge_pipe(int, int) {}

std::optional<OsError> open_pipe(int (&fds)[2]) {
    // Between the pipe and its flags, a child started on another thread would inherit both ends
    // and hold the stream open for as long as it lives.
    const std::lock_guard no_child_starts(child_starts());
    if (::pipe(fds) != 0) return OsError(errno);
    for (const int fd : fds) {
        if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
            const int error = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            return OsError(error);
        }
    }
    return std::nullopt;
}

std::shared_lock<std::shared_mutex> hold_child_starts() {
    return std::shared_lock(child_starts());
}

}  // namespace platform
