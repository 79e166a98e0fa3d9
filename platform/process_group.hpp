#pragma once
// The owning handle of a child that leads a process group of its own.

#include <cstddef>
#include <sys/types.h>

namespace platform {

// Owns a child started as the leader of its own group (and session) until the group is ended.
// The leader stays unreaped after its exit until then, or until nothing of the group can run any
// more, so the group's number cannot pass to another process while something the child started
// may still be in it.
class ProcessGroup {
public:
    ProcessGroup() = default;
    explicit ProcessGroup(pid_t leader) : leader_(leader) {}
    ProcessGroup(ProcessGroup&& other) noexcept;
    ProcessGroup& operator=(ProcessGroup&& other) noexcept;
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;
    // Ends the group: no way out of its owner leaves the child running or unwaited.
    ~ProcessGroup() { (void)end(); }

    pid_t leader() const { return leader_; }

    // Kills every process in the group and reaps them all, the leader included, then forgets the
    // group in the interrupt record. Returns how many processes besides the leader it killed.
    std::size_t end();

    // After the leader has exited: when nothing of the group can still run, reaps what is left of
    // it and forgets the group, as end() would without killing anything, and returns true. Returns
    // false, keeping the group, while a member may live on or when that cannot be told.
    bool reap_if_finished();

private:
    pid_t leader_ = -1;
};

}  // namespace platform
