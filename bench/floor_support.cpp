/*
 * Starts programs with posix_spawnp and reads their output only to throw it away. A case creates a
 * FreshHome, builds an environment around its path and hands that to run; the directory goes when
 * the FreshHome does. run_cases spreads the case indexes over threads through one shared counter.
 * Cases on several threads read the process's own environment, so nothing may change it while they
 * run.
 */
#include "bench/floor_support.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace bench {
namespace {

// The result points into the strings, so they must outlive it unchanged. The null at the end is
// how exec finds the end of a list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

int remove_entry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

}  // namespace

std::optional<FreshHome> FreshHome::create() {
    const char* temp = std::getenv("TMPDIR");
    std::string path = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    path += "/.tmpXXXXXX";
    if (::mkdtemp(path.data()) == nullptr) return std::nullopt;
    return FreshHome(std::move(path));
}

// The source is left with an empty path, which the destructor takes as nothing to delete;
// otherwise both objects would remove the directory.
FreshHome::FreshHome(FreshHome&& other) noexcept : path_(std::exchange(other.path_, {})) {}

FreshHome::~FreshHome() {
    // FTW_DEPTH visits a directory after its contents, so it is empty when removed. FTW_PHYS keeps
    // the walk from following symbolic links out of the home.
    if (!path_.empty()) ::nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> environment_for(const std::string& home, const std::string& tool) {
    const std::vector<std::pair<std::string, std::string>> overrides = {
        {"HOME", home}, {"USERPROFILE", home}, {"ZPA_HOME", home + "/.zpa"},
        {"VASK", tool}, {"LIVE", tool + " live"}};
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool overridden = false;
        // The "=" keeps longer names apart: HOME= drops HOME=/root but leaves HOMEPAGE=x.
        for (const auto& [name, value] : overrides) overridden |= text.starts_with(name + "=");
        if (!overridden) entries.push_back(text);
    }
    for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
    return entries;
}

bool run(std::vector<std::string> argv_strings, std::vector<std::string>& environment) {
    int input[2], output[2], error[2];
    // Close-on-exec matters because workers spawn at the same time: a child holding another run's
    // write end would delay that run's end of stream. The dup2 actions give the child copies
    // without the flag.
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
    // With the parent's write ends closed, the reads below can reach the end of the stream, and
    // the child finds its input at its end.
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
                // poll skips negative descriptors, so the other stream can still be waited for.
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

bool run_cases(std::size_t count, const std::function<bool(std::size_t)>& run_case) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> all_started{true};
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) {
        threads.emplace_back([&] {
            // Each worker stops at its first index not below `count`, so `next` ends above it.
            for (std::size_t index = next++; index < count; index = next++) {
                if (!run_case(index)) all_started = false;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    return all_started;
}

}  // namespace bench
