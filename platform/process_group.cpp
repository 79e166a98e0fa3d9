#include "platform/process_group.hpp"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <utility>

#include "platform/interrupt.hpp"

namespace platform {

ProcessGroup::ProcessGroup(ProcessGroup&& other) noexcept
    : leader_(std::exchange(other.leader_, -1)) {}

ProcessGroup& ProcessGroup::operator=(ProcessGroup&& other) noexcept {
    if (this != &other) {
        (void)end();
        leader_ = std::exchange(other.leader_, -1);
    }
    return *this;
}

std::size_t ProcessGroup::end() {
    if (leader_ <= 0) return 0;
    ::killpg(leader_, SIGKILL);
    std::size_t killed = 0;
    // Members whose parents die come to this process (it reaps orphans), so each is waited for
    // here; a member that ended by itself earlier does not count as left running.
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(-leader_, &status, 0);
        if (reaped < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (reaped != leader_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killed;
    }
    interrupt::untrack_process_group(leader_);
    leader_ = -1;
    return killed;
}

}  // namespace platform
