#include "platform/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_descriptor.hpp"
#include "platform/interrupt.hpp"
#include "platform/output_buffer.hpp"
#include "platform/process_group.hpp"
#include "platform/process_scope.hpp"
#include "platform/spawn.hpp"
#include "platform/system_extras.hpp"

namespace platform {

std::optional<int> ExitStatus::code() const {
    if (WIFEXITED(wait_status)) {
        return WEXITSTATUS(wait_status);
    }
    return std::nullopt;
}

std::optional<int> ExitStatus::signal() const {
    if (WIFSIGNALED(wait_status)) {
        return WTERMSIG(wait_status);
    }
    return std::nullopt;
}

namespace {

// A larger pipe lets a tool that writes much run ahead of the reads and wakes the reader far
// less often. Pipes that stay small cost nothing, and where the system refuses (the user's pipe
// limits), the default size serves.
constexpr int large_pipe = 1024 * 1024;

// Collects one output stream; a failed read discards what was collected.
class StreamReader {
public:
    explicit StreamReader(FileDescriptor fd) : fd_(std::move(fd)) {}

    bool is_open() const { return fd_.is_open(); }
    int fd() const { return fd_.get(); }

    // Reads what is available now; closes the stream at its end or on failure.
    void read_available() {
        const std::span<char> room = buffer_.room();
        const ssize_t count = ::read(fd_.get(), room.data(), room.size());
        if (count > 0) {
            buffer_.commit(static_cast<std::size_t>(count));
            // A full default-sized pipe: the stream is a large one.
            if (!enlarged_ && count >= 64 * 1024) {
                enlarge_pipe(fd_.get(), large_pipe);
                enlarged_ = true;
            }
        } else if (count == 0) {
            fd_.reset();
        } else if (errno != EINTR && errno != EAGAIN) {
            fail();
        }
    }

    void fail() {
        buffer_.clear();
        fd_.reset();
    }

    // Stops reading, keeping what was read.
    void close() { fd_.reset(); }

    OutputBytes take() { return buffer_.take(); }

private:
    FileDescriptor fd_;
    OutputBuffer buffer_;
    bool enlarged_ = false;
};

// Keeps SIGPIPE blocked in the calling thread while it lives, so that a write to a pipe nobody
// reads fails with EPIPE instead of ending the process, and takes back the SIGPIPE that such a
// write left pending unless one was pending already. The process's signal dispositions stay as
// they are.
class BrokenPipeGuard {
public:
    BrokenPipeGuard() {
        sigemptyset(&broken_pipe_);
        sigaddset(&broken_pipe_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &broken_pipe_, &previous_mask_);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~BrokenPipeGuard() {
        if (raised_ && !was_pending_) {
            const timespec no_wait{};
            while (::sigtimedwait(&broken_pipe_, nullptr, &no_wait) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    }
    BrokenPipeGuard(const BrokenPipeGuard&) = delete;
    BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

    // A write failed with EPIPE, which raised SIGPIPE.
    void raised() { raised_ = true; }

private:
    sigset_t broken_pipe_{};
    sigset_t previous_mask_{};
    bool was_pending_ = false;
    bool raised_ = false;
};

// Feeds the child's standard input through a non-blocking pipe, as much as the pipe takes each
// time; once everything is written, closing the pipe gives the child end of input.
class InputWriter {
public:
    InputWriter() = default;
    InputWriter(FileDescriptor fd, std::string_view bytes) : fd_(std::move(fd)), left_(bytes) {}

    bool is_open() const { return fd_.is_open(); }
    int fd() const { return fd_.get(); }

    // Writes what the pipe takes now. A child that closed its input or exited takes no more: the
    // rest is dropped, which is no failure of the run.
    void write_available() {
        BrokenPipeGuard guard;
        while (!left_.empty()) {
            const ssize_t count = ::write(fd_.get(), left_.data(), left_.size());
            if (count >= 0) {
                left_.remove_prefix(static_cast<std::size_t>(count));
            } else if (errno == EAGAIN) {
                return;
            } else if (errno != EINTR) {
                if (errno == EPIPE) guard.raised();
                break;
            }
        }
        fd_.reset();
    }

    void close() { fd_.reset(); }

private:
    FileDescriptor fd_;
    std::string_view left_;
};

using Clock = std::chrono::steady_clock;

// How often the exit is looked for where no descriptor tells of it.
constexpr std::chrono::milliseconds exit_polling_interval{20};

// The raw wait status that `info` describes.
int wait_status_of(const siginfo_t& info) {
    switch (info.si_code) {
        case CLD_EXITED:
            return W_EXITCODE(info.si_status & 0xff, 0);
        case CLD_DUMPED:
            return info.si_status | WCOREFLAG;
        default:
            return info.si_status;
    }
}

// Notices the child's exit without reaping it, so its process group stays reserved.
class ExitWatch {
public:
    ExitWatch(pid_t pid, ExitDetection detection) : pid_(pid) {
        if (detection == ExitDetection::descriptor_when_available) {
            notifier_ = exit_descriptor(pid);
        }
    }

    bool exited() const { return status_.has_value(); }
    // The descriptor that becomes readable at the exit, or -1 when there is none to poll.
    int fd() const { return exited() ? -1 : notifier_.get(); }
    bool polling() const { return !exited() && !notifier_.is_open(); }

    // Looks without waiting; returns whether the child has exited.
    bool look() { return wait(WNOHANG); }

    // Waits for the exit unless it was seen already.
    std::variant<ExitStatus, OsError> status() {
        if (!exited()) wait(0);
        return *status_;
    }

private:
    bool wait(int flags) {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | flags) != 0) {
            if (errno != EINTR) {
                status_ = OsError(errno);
                return true;
            }
        }
        if (info.si_pid != pid_) return false;
        status_ = ExitStatus{wait_status_of(info)};
        return true;
    }

    pid_t pid_;
    FileDescriptor notifier_;
    std::optional<std::variant<ExitStatus, OsError>> status_;
};

struct DrainEnd {
    bool output_cut_off = false;
    bool error_cut_off = false;
    bool timed_out = false;
};

int milliseconds_until(Clock::time_point moment) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Drains both streams and feeds the input together until each stream has ended, so a child
// filling either pipe, or not reading its input, never stalls. Input still to feed keeps this
// going while the child runs, never past its exit. Once the child has exited, reading goes on
// for at most `grace`: a process the child left behind may hold the streams open for ever. When
// `deadline` passes first, the child's group is ended.
DrainEnd drain(StreamReader& output, StreamReader& error, InputWriter& input, ExitWatch& exit,
               pid_t group, std::chrono::milliseconds grace,
               std::optional<Clock::time_point> deadline) {
    DrainEnd end;
    std::optional<Clock::time_point> give_up;
    StreamReader* readers[] = {&output, &error};
    // With no deadline to keep and no input to feed, the exit is awaited after the streams end.
    while (output.is_open() || error.is_open() ||
           ((deadline || input.is_open()) && !exit.exited())) {
        if (give_up && Clock::now() >= *give_up) {
            end.output_cut_off = output.is_open();
            end.error_cut_off = error.is_open();
            output.close();
            error.close();
            break;
        }
        if (deadline && !exit.exited() && Clock::now() >= *deadline) {
            ::killpg(group, SIGKILL);
            input.close();
            end.timed_out = true;
            deadline.reset();
        }
        pollfd watched[4];
        StreamReader* watched_readers[2];
        nfds_t count = 0;
        for (StreamReader* reader : readers) {
            if (reader->is_open()) {
                watched[count] = pollfd{reader->fd(), POLLIN, 0};
                watched_readers[count] = reader;
                ++count;
            }
        }
        const nfds_t streams = count;
        const bool feeding = input.is_open();
        if (feeding) watched[count++] = pollfd{input.fd(), POLLOUT, 0};
        const nfds_t exit_slot = count;
        if (exit.fd() >= 0) watched[count++] = pollfd{exit.fd(), POLLIN, 0};
        int timeout = -1;
        if (give_up) timeout = milliseconds_until(*give_up);
        if (deadline && !exit.exited()) timeout = milliseconds_until(*deadline);
        if (exit.polling()) {
            const int interval = static_cast<int>(exit_polling_interval.count());
            timeout = timeout < 0 ? interval : std::min(timeout, interval);
        }
        const int ready = ::poll(watched, count, timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Without poll the streams cannot be drained safely; closing them lets the child finish.
            output.fail();
            error.fail();
            input.close();
            break;
        }
        for (nfds_t i = 0; i < streams; ++i) {
            if (watched[i].revents != 0) {
                watched_readers[i]->read_available();
            }
        }
        // A reader gone shows as an error on the pipe; the write then fails with EPIPE.
        if (feeding && watched[streams].revents != 0) input.write_available();
        const bool notified = count > exit_slot && watched[exit_slot].revents != 0;
        if ((notified || exit.polling()) && exit.look()) {
            give_up = Clock::now() + grace;
            // What the child left unread is for nobody; leftovers still reading get end of input.
            input.close();
        }
    }
    return end;
}

}  // namespace

std::variant<CapturedOutput, OsError> run_to_completion(const Command& command,
                                                      ExitDetection detection) {
    ChildPipes pipes;
    for (Pipe* pipe : {&pipes.input, &pipes.output, &pipes.error}) {
        auto made = make_pipe();
        if (auto* error = std::get_if<OsError>(&made)) {
            return *error;
        }
        *pipe = std::move(std::get<Pipe>(made));
    }
    if (!command.standard_input.empty()) {
        // Writes must never wait for the child: its output is read in between.
        const int flags = ::fcntl(pipes.input.write_end.get(), F_GETFL);
        if (flags < 0 || ::fcntl(pipes.input.write_end.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
            return OsError(errno);
        }
        // As for large output, a large input then moves with far fewer wakeups.
        if (command.standard_input.size() > 64 * 1024) {
            enlarge_pipe(pipes.input.write_end.get(), large_pipe);
        }
    }

    ProcessGroup child;
    {
        // An interrupted run ends the child's group, so the child is recorded as it starts.
        interrupt::Recording recording;
        auto spawned = spawn(command, pipes);
        if (auto* error = std::get_if<OsError>(&spawned)) {
            return *error;
        }
        child = ProcessGroup(std::get<pid_t>(spawned));
        recording.process_group(child.leader());
    }

    // Only the child keeps its ends, but for the input we feed; with none to feed, closing ours
    // gives the child end of input at once.
    pipes.input.read_end.reset();
    pipes.output.write_end.reset();
    pipes.error.write_end.reset();
    InputWriter input;
    if (command.standard_input.empty()) {
        pipes.input.write_end.reset();
    } else {
        input = InputWriter(std::move(pipes.input.write_end), command.standard_input);
    }

    StreamReader output(std::move(pipes.output.read_end));
    StreamReader error(std::move(pipes.error.read_end));
    ExitWatch exit(child.leader(), detection);
    std::optional<Clock::time_point> deadline;
    if (command.time_limit) deadline = Clock::now() + *command.time_limit;
    const DrainEnd drained = drain(output, error, input, exit, child.leader(),
                                   command.lingering_output_grace, deadline);

    const auto status = exit.status();
    if (const auto* failure = std::get_if<OsError>(&status)) {
        return *failure;
    }
    CapturedOutput captured{std::get<ExitStatus>(status), output.take(), error.take(),
                            drained.output_cut_off, drained.error_cut_off, drained.timed_out};
    if (ProcessScope* scope = ProcessScope::current()) scope->keep(std::move(child));
    return captured;
}

}  // namespace platform
