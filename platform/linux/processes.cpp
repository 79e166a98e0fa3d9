// Linux: orphans adopted by a subreaper, the parent's death signalled, the process table read from
// /proc, exits told by a process descriptor, pipes enlarged and made closed-on-exec in one call.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/system_extras.hpp"

namespace platform {

bool orphans_can_be_adopted() { return true; }

bool become_orphan_reaper() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

bool signal_on_parent_death(int signal) { return ::prctl(PR_SET_PDEATHSIG, signal) == 0; }

std::vector<ChildProcess> children_of_this_process() {
    std::vector<ChildProcess> found;
    const std::unique_ptr<DIR, int (*)(DIR*)> table(::opendir("/proc"), &::closedir);
    if (!table) return found;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(table.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        char stat[1024];
        const ssize_t size = file.is_open() ? ::read(file.get(), stat, sizeof stat - 1) : -1;
        if (size <= 0) continue;
        stat[size] = '\0';
        // "pid (name) state ppid pgrp session ...": the name may hold anything, so read from its
        // last ')'.
        const char* name_end = std::strrchr(stat, ')');
        char state = 0;
        long parent = 0;
        long group = 0;
        long session = 0;
        if (name_end != nullptr &&
            std::sscanf(name_end + 1, " %c %ld %ld %ld", &state, &parent, &group, &session) == 4 &&
            parent == self) {
            found.push_back(
                {static_cast<pid_t>(pid), static_cast<pid_t>(group), static_cast<pid_t>(session)});
        }
    }
    return found;
}

FileDescriptor exit_descriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    // Kernels older than the call refuse it.
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return FileDescriptor();
#endif
}

void enlarge_pipe(int fd, int size) { (void)::fcntl(fd, F_SETPIPE_SZ, size); }

std::optional<OsError> open_pipe(int (&fds)[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return OsError(errno);
    return std::nullopt;
}

std::shared_lock<std::shared_mutex> hold_child_starts() { return {}; }

}  // namespace platform
