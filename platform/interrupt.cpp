#include "platform/interrupt.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/file.hpp"
#include "platform/remove_tree.hpp"
#include "platform/system_extras.hpp"

namespace platform::interrupt {
namespace {

struct Record {
    // Held by every Recording, and by the signal thread from the interruption to the end.
    std::mutex mutex;
    std::multiset<pid_t> groups;
    std::multiset<std::filesystem::path> paths;
    std::function<void()> last_words;
    // Set once the process reaps orphans and had no child of its own then: every child it has
    // since is a tool it started or what such a tool left.
    std::atomic<bool> adopting{false};
    // Set once everything has been undone and the mutex is held for good.
    std::atomic<bool> undone{false};
};

// Never destroyed: the signal thread may still use it while the process exits.
Record& record() {
    static Record* const instance = new Record;
    return *instance;
}

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handled signals that the process does not ignore (a caller may have ignored SIGHUP, as
// nohup does, and that choice stands).
sigset_t signals_to_handle() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : handled_signals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&set, signal);
        }
    }
    return set;
}

bool has_children() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Ends what the process adopted, and what those leave behind in turn, until no child of its
// making remains. Only called when the process had no child of its own as it began adopting, so
// every child is a tool or what a tool left; but for one in the process's own session, which a
// suite's own code may have started.
void end_adopted() {
    constexpr int rounds = 100;
    for (int round = 0; round < rounds; ++round) {
        pid_t reaped = 0;
        while ((reaped = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        // No child at all: nothing was adopted, so the process table need not be read.
        if (reaped < 0 && errno == ECHILD) return;
        bool ended = false;
        for (const ChildProcess& child : children_of_this_process()) {
            if (child.session == ::getsid(0)) continue;
            if (child.group > 0 && child.group != ::getpgrp()) ::killpg(child.group, SIGKILL);
            ::kill(child.pid, SIGKILL);
            ended = true;
        }
        if (!ended) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Called with the record locked for good.
void undo(Record& state) {
    state.undone = true;
    for (const pid_t group : state.groups) ::killpg(group, SIGKILL);
    if (state.adopting) end_adopted();
    for (const auto& path : state.paths) {
        if (const auto failure = remove_tree(path)) {
            (void)write_all(STDERR_FILENO, "warning: " + describe(*failure) + "\n");
        }
    }
}

// Ends the process by `signal` with its default effect, so that the caller sees it.
[[noreturn]] void die_by(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Should the signal be held up anyway, end as a shell would report it.
    std::_Exit(128 + signal);
}

[[noreturn]] void undo_and_die(int signal) {
    Record& state = record();
    // Never released: from here on, nothing is made, recorded or forgotten any more.
    state.mutex.lock();
    undo(state);
    if (state.last_words) state.last_words();
    die_by(signal);
}

// Ends the waiting process as the runner ended.
[[noreturn]] void end_alike(int status) {
    if (!WIFSIGNALED(status)) std::_Exit(WEXITSTATUS(status));
    // The runner has written whatever core file there is to write.
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        (void)::setrlimit(RLIMIT_CORE, &core);
    }
    die_by(WTERMSIG(status));
}

// The original process's whole work once it has split: it passes the handled signals on to the
// runner and reaps its children (the runner and those it had before) until the runner ends.
[[noreturn]] void wait_for_runner(pid_t runner, const sigset_t& forwarded) {
    sigset_t awaited = forwarded;
    sigaddset(&awaited, SIGCHLD);
    for (;;) {
        int status = 0;
        pid_t reaped = 0;
        while ((reaped = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (reaped == runner) end_alike(status);
        }
        if (reaped < 0 && errno == ECHILD) std::_Exit(EXIT_FAILURE);
        siginfo_t info{};
        const int signal = ::sigwaitinfo(&awaited, &info);
        if (signal > 0 && signal != SIGCHLD) ::kill(runner, signal);
    }
}

// The signal the runner gets should the waiting process die without passing one on (SIGKILL): one
// that it handles, so that it undoes its work, where there is one.
int orphaned_runner_signal(const sigset_t& handled) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        if (sigismember(&handled, signal) == 1) return signal;
    }
    return SIGKILL;
}

// Leaves the children the process has (a shell that replaced itself by this program with `exec`
// hands its own over) to the original process, which never adopts what they leave behind: the
// work goes on in a new child, which returns from here. Returns false, unsplit, when no child can
// be made. Must run while the process has a single thread.
bool leave_prior_children() {
    const sigset_t forwarded = signals_to_handle();
    sigset_t blocked = forwarded;
    sigaddset(&blocked, SIGCHLD);
    sigset_t previous_mask;
    ::sigprocmask(SIG_BLOCK, &blocked, &previous_mask);
    // With SIGCHLD ignored, the runner would vanish on exit without a status to pass on.
    struct sigaction previous_child_action {};
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &default_action, &previous_child_action);
    const pid_t original = ::getpid();
    const pid_t runner = ::fork();
    if (runner > 0) wait_for_runner(runner, forwarded);
    if (runner < 0) ::sigaction(SIGCHLD, &previous_child_action, nullptr);
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    if (runner < 0) return false;
    const int orphaned = orphaned_runner_signal(forwarded);
    (void)signal_on_parent_death(orphaned);
    // The original process may have died before the runner asked to hear of it.
    if (::getppid() != original) die_by(orphaned);
    return true;
}

// Started once per process and never stopped: the handled signals stay blocked in the threads
// that existed while a Handling lived, so somebody must always be there to take them.
void start_signal_thread(sigset_t set) {
    static std::once_flag started;
    std::call_once(started, [set] {
        std::thread([set] {
            int signal = 0;
            while (::sigwait(&set, &signal) != 0) {
            }
            undo_and_die(signal);
        }).detach();
    });
}

}  // namespace

Recording::Recording() : lock_(record().mutex) {}

void adopt_orphans() {
    Record& state = record();
    if (state.adopting || !orphans_can_be_adopted()) return;
    // Adopting with children of its own would bring what they leave (daemons included) here.
    if (has_children() && !leave_prior_children()) return;
    if (become_orphan_reaper()) state.adopting = true;
}

bool adopts_orphans() { return record().adopting; }

void undo_all() {
    Record& state = record();
    // Never released, as for an interruption: threads left running make nothing new.
    state.mutex.lock();
    undo(state);
}

void Recording::process_group(pid_t group) { record().groups.insert(group); }

void Recording::path(const std::filesystem::path& path) { record().paths.insert(path); }

void untrack_process_group(pid_t group) {
    Record& state = record();
    const std::lock_guard lock(state.mutex);
    if (const auto found = state.groups.find(group); found != state.groups.end()) {
        state.groups.erase(found);
    }
}

void untrack_path(const std::filesystem::path& path) {
    Record& state = record();
    const std::lock_guard lock(state.mutex);
    if (const auto found = state.paths.find(path); found != state.paths.end()) {
        state.paths.erase(found);
    }
}

Handling::Handling(std::function<void()> last_words) {
    {
        const std::lock_guard lock(record().mutex);
        record().last_words = std::move(last_words);
    }
    const sigset_t set = signals_to_handle();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_mask_);
    try {
        start_signal_thread(set);
    } catch (...) {
        // Nobody would take the blocked signals: they keep their default effect instead.
        ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
        throw;
    }
}

Handling::~Handling() {
    // After undo_all the record stays locked, and no signal thread will speak any more.
    if (!record().undone) {
        const std::lock_guard lock(record().mutex);
        record().last_words = nullptr;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

}  // namespace platform::interrupt
