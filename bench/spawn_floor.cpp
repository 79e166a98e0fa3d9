// The floor under a full golden suite run: the same eleven tool runs in the same order and with
// the same parallelism (one worker per logical processor, as the suite's default), each case in a
// fresh home, each run with fresh pipes for all three streams, its output drained and dropped.
// Nothing else: no capture, no checks, no reports. Raw posix_spawnp, so the floor does not share
// the cost of the project's own child-process runner.
//
// Usage: bench_spawn_floor [TOOL]   (default: the project's tool path)

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Run {
    bool through_shell;
    // The tool's arguments, or the text around the tool path in the shell script.
    std::vector<std::string> words;
};

struct Case {
    std::vector<Run> runs;
};

// The suite's cases in the order its runner starts them, with the runs each makes.
std::vector<Case> suite_cases() {
    return {
        {{{false, {"cleanup-session"}}}},
        {{{false, {"setup", "recvr"}},
          {true, {"echo 'hello world' | ", " deliver recvr senderid"}},
          {false, {"stop", "recvr"}}}},
        {{{true, {"echo 'msg' | ", " deliver nosuchid fromid"}}}},
        {{{false, {"list"}}}},
        {{{false, {"session-resume"}}}},
        {{{false, {"setup", "testid"}}}},
        {{{false, {"stop", "--all"}}}},
        {{{false, {"stop", "nosuchid"}}}},
        {{{false, {"foobar"}}}},
    };
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// The inherited environment with the tool's variables set, as the suite sets them.
std::vector<std::string> environment_for(const std::string& home, const std::string& tool) {
    const std::vector<std::pair<std::string, std::string>> overrides = {
        {"HOME", home}, {"USERPROFILE", home}, {"ZPA_HOME", home + "/.zpa"},
        {"VASK", tool}, {"LIVE", tool + " live"}};
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool overridden = false;
        for (const auto& [name, value] : overrides) overridden |= text.starts_with(name + "=");
        if (!overridden) entries.push_back(text);
    }
    for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
    return entries;
}

// Runs one program with three fresh pipes, drains its output and waits for it.
bool run(std::vector<std::string> argv_strings, std::vector<std::string>& environment) {
    int input[2], output[2], error[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
        ::pipe2(error, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    std::vector<char*> argv = pointers(argv_strings);
    std::vector<char*> envp = pointers(environment);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    for (const int fd : {input[0], input[1], output[1], error[1]}) ::close(fd);
    pollfd streams[2] = {{output[0], POLLIN, 0}, {error[0], POLLIN, 0}};
    int open_streams = 2;
    char buffer[65536];
    while (spawned == 0 && open_streams > 0) {
        if (::poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (pollfd& stream : streams) {
            if (stream.fd < 0 || stream.revents == 0) continue;
            if (::read(stream.fd, buffer, sizeof buffer) <= 0) {
                stream.fd = -1;
                --open_streams;
            }
        }
    }
    ::close(output[0]);
    ::close(error[0]);
    if (spawned != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

int remove_entry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

bool run_case(const Case& item, const std::string& tool) {
    const char* temp = std::getenv("TMPDIR");
    std::string home = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/.tmpXXXXXX";
    if (::mkdtemp(home.data()) == nullptr) return false;
    std::vector<std::string> environment = environment_for(home, tool);
    bool started = true;
    for (const Run& step : item.runs) {
        std::vector<std::string> argv;
        if (step.through_shell) {
            argv = {"bash", "-c", step.words[0] + tool + step.words[1]};
        } else {
            argv.push_back(tool);
            argv.insert(argv.end(), step.words.begin(), step.words.end());
        }
        started &= run(std::move(argv), environment);
    }
    ::nftw(home.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return started;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string tool = argc > 1 ? argv[1] : DEFAULT_TOOL_PATH;
    const std::vector<Case> cases = suite_cases();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> all_started{true};
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) {
        threads.emplace_back([&] {
            for (std::size_t index = next++; index < cases.size(); index = next++) {
                if (!run_case(cases[index], tool)) all_started = false;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    if (!all_started) {
        std::fputs("bench_spawn_floor: a tool run could not be started\n", stderr);
        return 1;
    }
    return 0;
}
