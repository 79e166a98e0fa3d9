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

bool ProcessGroup::reap_if_finished() {
    // Only where every orphan comes back here is each live member of the group a child of this
    // process or a descendant of one in the group. Without WEXITED a zombie is not waitable, so
    // ECHILD says that no live child is in the group. Missed: a member that moved to another
    // group of the tool's session and started a process that rejoined this one; the end of the
    // process ends it with what it adopted, and the group's number stays taken while its session
    // lives, so it never names another group meanwhile.
    if (leader_ <= 0 || !interrupt::adopts_orphans()) return false;
    siginfo_t info{};
    if (::waitid(P_PGID, static_cast<id_t>(leader_), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 ||
        errno != ECHILD) {
        return false;
    }
    // The leader and any member that exited after it.
    while (::waitpid(-leader_, nullptr, WNOHANG) > 0) {
    }
    interrupt::untrack_process_group(leader_);
    leader_ = -1;
    return true;
}

}  // namespace platform
