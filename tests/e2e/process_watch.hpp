#pragma once
// Watching the processes that tools start, and running the suite in the background, for
// the tests that end runs in unusual ways.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/e2e/e2e_support.hpp"

extern char** environ;

namespace e2e {

using std::chrono::seconds;

// Polls `done` until it holds or `limit` has passed; returns whether it held.
template <class Condition>
inline bool eventually(Condition done, seconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether `pid` has ended: no such process, or a zombie that nobody has reaped (the process that
// adopts orphans here may never reap them).
inline bool has_ended(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) return true;
    const char state = stat[name_end + 2];
    return state == 'Z' || state == 'X';
}

// The whitespace-separated numbers in `path`.
inline std::vector<pid_t> pids_in(const fs::path& path) {
    std::ifstream file(path);
    std::vector<pid_t> pids;
    for (pid_t pid = 0; file >> pid;) pids.push_back(pid);
    return pids;
}

// Processes that a test's tools left behind; killed when the test ends, however it ends.
struct Leftovers {
    fs::path record;
    ~Leftovers() {
        for (const pid_t pid : pids_in(record)) {
            if (!has_ended(pid)) ::kill(pid, SIGKILL);
        }
    }
};

// The suite started without waiting for it: no input, its output going to `log`, its homes in
// `temp_dir`, `variables` in place of this process's values of theirs, and the default action for
// the interrupting signals whatever this process inherited (a script's background job ignores
// SIGINT, for one). With `before_exec`, a bash runs that command line first and then replaces
// itself by the suite. Killed and reaped at the end unless waited for.
class BackgroundSuite {
public:
    BackgroundSuite(const std::vector<std::string>& arguments, const fs::path& temp_dir,
                    const fs::path& log, const Environment& variables = {},
                    const std::string& before_exec = {}) {
        std::vector<std::string> argument_strings = {SUITE_PATH};
        if (!before_exec.empty()) {
            argument_strings = {"/bin/bash", "-c", before_exec + "\nexec \"$0\" \"$@\"",
                                SUITE_PATH};
        }
        argument_strings.insert(argument_strings.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = {"TMPDIR=" + temp_dir.string()};
        for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
        const auto replaced = [&](std::string_view entry) {
            const auto name = entry.substr(0, entry.find('='));
            return name == "TMPDIR" ||
                   std::any_of(variables.begin(), variables.end(),
                               [&](const auto& variable) { return variable.first == name; });
        };
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!replaced(*entry)) environment.emplace_back(*entry);
        }
        const auto argv = pointers_to(argument_strings);
        const auto envp = pointers_to(environment);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigset_t interrupting;
        sigemptyset(&none);
        sigemptyset(&interrupting);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&interrupting, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &interrupting);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (::posix_spawn(&pid_, argv.front(), &actions, &attributes, argv.data(),
                          envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    BackgroundSuite(const BackgroundSuite&) = delete;
    BackgroundSuite& operator=(const BackgroundSuite&) = delete;

    ~BackgroundSuite() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)wait();
        }
    }

    pid_t pid() const { return pid_; }

    // The wait status.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    static std::vector<char*> pointers_to(std::vector<std::string>& strings) {
        std::vector<char*> pointers;
        for (std::string& text : strings) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t pid_ = -1;
};

}  // namespace e2e
