#include "platform/interrupt.hpp"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>

#include "platform/remove_tree.hpp"

namespace platform::interrupt {
namespace {

struct Record {
    // Held by every Recording, and by the signal thread from the interruption to the end.
    std::mutex mutex;
    std::multiset<pid_t> groups;
    std::multiset<std::filesystem::path> directories;
    std::function<void()> last_words;
};

// Never destroyed: the signal thread may still use it while the process exits.
Record& record() {
    static Record* const instance = new Record;
    return *instance;
}

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};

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

[[noreturn]] void undo_and_die(int signal) {
    Record& state = record();
    // Never released: from here on, nothing is made, recorded or forgotten any more.
    state.mutex.lock();
    for (const pid_t group : state.groups) ::killpg(group, SIGKILL);
    for (const auto& path : state.directories) remove_tree(path);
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

void Recording::process_group(pid_t group) { record().groups.insert(group); }

void Recording::directory(const std::filesystem::path& path) { record().directories.insert(path); }

void untrack_process_group(pid_t group) {
    Record& state = record();
    const std::lock_guard lock(state.mutex);
    if (const auto found = state.groups.find(group); found != state.groups.end()) {
        state.groups.erase(found);
    }
}

void untrack_directory(const std::filesystem::path& path) {
    Record& state = record();
    const std::lock_guard lock(state.mutex);
    if (const auto found = state.directories.find(path); found != state.directories.end()) {
        state.directories.erase(found);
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
    {
        const std::lock_guard lock(record().mutex);
        record().last_words = nullptr;
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

}  // namespace platform::interrupt
