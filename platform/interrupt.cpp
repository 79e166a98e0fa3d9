#include "platform/interrupt.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/file.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/remove_tree.hpp"

namespace platform::interrupt {
namespace {

// A process as the process table shows it; the start time tells a process from a later one that
// was given the same number.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t group = 0;
    pid_t session = 0;
    unsigned long long start_time = 0;
};

struct Record {
    // Held by every Recording, and by the signal thread from the interruption to the end.
    std::mutex mutex;
    std::multiset<pid_t> groups;
    std::multiset<std::filesystem::path> paths;
    std::function<void()> last_words;
    // The children the process had before it started any: never ended, nor their sessions.
    std::vector<ProcessEntry> prior_children;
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

// The process's children, from the process table; empty where it cannot be read.
std::vector<ProcessEntry> children() {
    std::vector<ProcessEntry> found;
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
        // "pid (name) state ppid pgrp session ... starttime ...": the name may hold anything, so
        // read from its last ')'; the start time is the 22nd field.
        const char* name_end = std::strrchr(stat, ')');
        char state = 0;
        long parent = 0;
        long group = 0;
        long session = 0;
        unsigned long long start_time = 0;
        if (name_end != nullptr &&
            std::sscanf(name_end + 1,
                        " %c %ld %ld %ld %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s "
                        "%*s %llu",
                        &state, &parent, &group, &session, &start_time) == 5 &&
            parent == self) {
            found.push_back({static_cast<pid_t>(pid), static_cast<pid_t>(group),
                             static_cast<pid_t>(session), start_time});
        }
    }
    return found;
}

bool has_children() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Whether ending `child` could reach a process this process did not start: a child it had before
// it started any, or anything in the process's own session or in such a child's. Every child
// started here leads a session of its own, and what it starts can never join an older one.
bool not_ours(const ProcessEntry& child, const std::vector<ProcessEntry>& prior) {
    if (child.session == ::getsid(0)) return true;
    for (const ProcessEntry& before : prior) {
        if (before.pid == child.pid && before.start_time == child.start_time) return true;
        if (before.session == child.session) return true;
    }
    return false;
}

// Ends what the process adopted, and what those leave behind in turn, until no child of its
// making remains.
void end_adopted(const std::vector<ProcessEntry>& prior) {
    constexpr int rounds = 100;
    for (int round = 0; round < rounds; ++round) {
        pid_t reaped = 0;
        while ((reaped = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        // No child at all: nothing was adopted, so the process table need not be read.
        if (reaped < 0 && errno == ECHILD) return;
        bool ended = false;
        for (const ProcessEntry& child : children()) {
            if (not_ours(child, prior)) continue;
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
    end_adopted(state.prior_children);
    for (const auto& path : state.paths) {
        if (const auto failure = remove_tree(path)) {
            (void)write_all(STDERR_FILENO, "warning: " + describe(*failure) + "\n");
        }
    }
}

[[noreturn]] void undo_and_die(int signal) {
    Record& state = record();
    // Never released: from here on, nothing is made, recorded or forgotten any more.
    state.mutex.lock();
    undo(state);
    if (state.last_words) state.last_words();
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Should the signal be held up anyway, end as a shell would report it.
    std::_Exit(128 + signal);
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
    // The process table is read only in the rare start with children, such as after `exec`.
    if (has_children()) {
        std::vector<ProcessEntry> prior = children();
        const std::lock_guard lock(record().mutex);
        record().prior_children = std::move(prior);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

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
