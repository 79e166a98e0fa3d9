#pragma once
// What a run must undo before it ends, interrupted or not: the process groups of the children it
// started, what they left behind, and the paths it made (temporary directories, files being
// written). These record themselves here; this record is the one piece of process-wide state the
// platform layer keeps.

#include <filesystem>
#include <csignal>
#include <functional>
#include <mutex>
#include <sys/types.h>

namespace platform::interrupt {

// Making something that an interruption must undo (starting a child in a process group of its
// own, creating a directory or a file) and recording it happen while a Recording lives, so that an
// interruption never falls between the two and leaves it unrecorded. Once an interruption has
// begun, creating a Recording waits for the end of the process, so nothing new is made.
class Recording {
public:
    Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    void process_group(pid_t group);
    // A directory (removed with everything in it) or a file, removed when the process ends.
    void path(const std::filesystem::path& path);

private:
    std::unique_lock<std::mutex> lock_;
};

// Forgets what has been undone already (the group reaped, the path removed or renamed). A path
// that something else may bring back, such as a home that an escaped process re-creates, stays
// recorded instead, so that the end of the process removes it again.
void untrack_process_group(pid_t group);
void untrack_path(const std::filesystem::path& path);

// Makes the process the reaper of its orphaned descendants where the system lets it (Linux), so
// that processes which left a child's group (a new session, a group of their own) come back to it
// and can be ended; elsewhere it does nothing, and only the children's groups are ended.
// Call it first, while the process has one thread. A process that has children already (a shell
// that replaced itself by this program with `exec` hands its own over) splits in two: the original
// keeps them, adopts nothing, passes SIGINT, SIGTERM, SIGHUP and SIGQUIT (unless ignored) on and
// ends as the other ends; the other returns here and adopts, and gets one of those signals should
// the original die first. Should it be unable to split, it returns without adopting. Later calls
// do nothing.
void adopt_orphans();

// Whether adopt_orphans made the process the reaper: every orphan of what it started comes back.
bool adopts_orphans();

// For every way the process ends, early or not: kills every tracked process group and every
// process the process adopted (with its group), then removes every tracked path, naming on
// standard error what cannot be removed. Processes of the process's own session are left alone:
// no child started here stays in that session. Nothing is made, recorded or forgotten afterwards.
void undo_all();

// While it lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT (unless the process ignores them) are taken
// by a thread of their own, which undoes everything as undo_all does, calls `last_words` (for
// example to reset the terminal colour), and then ends the process by the same signal, so that
// callers see the interruption. Create it before starting other threads: they inherit the
// blocked signals. Throws std::system_error, the signals untouched, when the thread cannot start.
class Handling {
public:
    explicit Handling(std::function<void()> last_words);
    ~Handling();
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    sigset_t previous_mask_{};
};

}  // namespace platform::interrupt
