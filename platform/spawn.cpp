#include "platform/spawn.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/system_extras.hpp"

extern char** environ;

namespace platform {
namespace {

// Moves a descriptor above the standard three, so that the child's dup2 onto 0, 1 and 2 can
// never overwrite a pipe end it still has to install.
std::optional<OsError> lift_above_standard_streams(FileDescriptor& fd) {
    if (fd.get() > STDERR_FILENO) {
        return std::nullopt;
    }
    const int lifted = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (lifted < 0) {
        return OsError(errno);
    }
    fd = FileDescriptor(lifted);
    return std::nullopt;
}

// The inherited environment without the removed variables, with the overrides applied in order.
std::vector<std::string> child_environment(const Command& command) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        const std::string_view name = text.substr(0, text.find('='));
        if (std::ranges::find(command.removed_variables, name) == command.removed_variables.end()) {
            entries.emplace_back(text);
        }
    }
    for (const auto& [name, value] : command.environment_overrides) {
        const std::string prefix = name + "=";
        auto existing = std::find_if(entries.begin(), entries.end(),
                                     [&](const std::string& entry) { return entry.starts_with(prefix); });
        if (existing != entries.end()) {
            *existing = prefix + value;
        } else {
            entries.push_back(prefix + value);
        }
    }
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A posix_spawn settings object, initialised with the object and destroyed with it.
template <typename Settings, int (*initialise)(Settings*), int (*destroy)(Settings*)>
class SpawnSettings {
public:
    SpawnSettings() : error_(initialise(&settings_)) {}
    ~SpawnSettings() {
        if (error_ == 0) destroy(&settings_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    int init_error() const { return error_; }
    Settings* get() { return &settings_; }

private:
    Settings settings_{};
    int error_;
};

using SpawnFileActions = SpawnSettings<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init,
                                       ::posix_spawn_file_actions_destroy>;
using SpawnAttributes =
    SpawnSettings<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

// The child starts in a session of its own, with no blocked signals and with the default SIGPIPE
// action, whatever the calling thread has blocked or ignored.
int configure_child(SpawnAttributes& attributes) {
    sigset_t none;
    sigset_t broken_pipe;
    sigemptyset(&none);
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    if (int error = ::posix_spawnattr_setsigmask(attributes.get(), &none)) {
        return error;
    }
    if (int error = ::posix_spawnattr_setsigdefault(attributes.get(), &broken_pipe)) {
        return error;
    }
    // Without a controlling terminal a read of the terminal fails at once instead of stopping the
    // child; the session's process group lets the child be ended with whatever it started.
    return ::posix_spawnattr_setflags(attributes.get(),
                                      POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
}

}  // namespace

// Close-on-exec on both ends keeps concurrently started children from inheriting each other's pipes.
std::variant<Pipe, OsError> make_pipe() {
    int fds[2];
    if (auto error = open_pipe(fds)) {
        return *error;
    }
    Pipe pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
    for (FileDescriptor* end : {&pipe.read_end, &pipe.write_end}) {
        if (auto error = lift_above_standard_streams(*end)) {
            return *error;
        }
    }
    return pipe;
}

std::variant<pid_t, OsError> spawn(const Command& command, ChildPipes& pipes) {
    // An empty name would otherwise be searched for on PATH.
    if (command.program.empty()) {
        return OsError(ENOENT);
    }
    SpawnFileActions actions;
    if (actions.init_error() != 0) {
        return OsError(actions.init_error());
    }
    const std::pair<int, int> installs[] = {
        {pipes.input.read_end.get(), STDIN_FILENO},
        {pipes.output.write_end.get(), STDOUT_FILENO},
        {pipes.error.write_end.get(), STDERR_FILENO},
    };
    for (const auto& [from, to] : installs) {
        if (int error = ::posix_spawn_file_actions_adddup2(actions.get(), from, to)) {
            return OsError(error);
        }
    }
    if (!command.working_directory.empty()) {
        if (int error = ::posix_spawn_file_actions_addchdir_np(actions.get(),
                                                              command.working_directory.c_str())) {
            return OsError(error);
        }
    }
    SpawnAttributes attributes;
    if (attributes.init_error() != 0) {
        return OsError(attributes.init_error());
    }
    if (int error = configure_child(attributes)) {
        return OsError(error);
    }

    std::vector<std::string> argument_strings;
    argument_strings.reserve(command.arguments.size() + 1);
    argument_strings.push_back(command.program);
    argument_strings.insert(argument_strings.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv = pointers_to(argument_strings);
    std::vector<std::string> environment_strings = child_environment(command);
    std::vector<char*> envp = pointers_to(environment_strings);

    pid_t pid = -1;
    const auto no_pipe_half_made = hold_child_starts();
    if (int error = ::posix_spawnp(&pid, command.program.c_str(), actions.get(), attributes.get(), argv.data(),
                                   envp.data())) {
        return OsError(error);
    }
    return pid;
}

}  // namespace platform
