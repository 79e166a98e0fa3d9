/*
 * Runs real child processes through run_to_completion and checks everything it gives back: the
 * captured streams, the exit code or signal, the cut-off and time-out flags, or the OsError of a
 * failed start. Most tests build a bash script with shell and pass it to run_ok, which turns a
 * failed start into a test failure. Others check that the calling process is left as it was, in
 * its signal mask, pending signals and open descriptors. The ExitNoticed tests run once for each
 * of two ways of noticing the child's exit, and both must give the same results.
 */
#include "platform/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <set>
#include <sstream>
#include <thread>

#include "platform/temp_dir.hpp"

namespace platform {
namespace {

// ADD_FAILURE does not stop the test, so a failed start yields an empty result and the caller's
// own checks still run on it.
CapturedOutput run_ok(const Command& command) {
    auto result = run_to_completion(command);
    if (auto* error = std::get_if<OsError>(&result)) {
        ADD_FAILURE() << command.program << " did not run: " << error->diagnostic();
        return {};
    }
    // Moved out of the variant, as the captured streams can hold megabytes.
    return std::get<CapturedOutput>(std::move(result));
}

Command shell(const std::string& script) {
    return Command{"bash"}.arg("-c").arg(script);
}

TEST(SignalAbbreviation, NamesTheSignalsPosixDefinesAndNothingElse) {
    // The last three are no signals: zero, a negative number and one far past the range must all
    // give nullopt.
    const std::pair<int, std::optional<std::string_view>> cases[] = {
        {SIGTERM, "TERM"}, {SIGKILL, "KILL"}, {SIGSEGV, "SEGV"}, {SIGUSR2, "USR2"},
        {SIGVTALRM, "VTALRM"}, {0, std::nullopt}, {-1, std::nullopt}, {100000, std::nullopt}};
    for (const auto& [signal, name] : cases) EXPECT_EQ(signal_abbreviation(signal), name) << signal;
}

TEST(RunToCompletion, CapturesBothStreamsFarBeyondPipeCapacity) {
    // The streams are written alternately, so reading one after the other would stall the child.
    const std::string padding(64, '.');
    const auto captured = run_ok(shell("p=" + padding +
                                       "; for ((i = 0; i < 16384; i++)); do echo \"out $i $p\"; echo \"err $i $p\" >&2; done"));
    std::string expected_output;
    std::string expected_error;
    for (int i = 0; i < 16384; ++i) {
        expected_output += "out " + std::to_string(i) + " " + padding + "\n";
        expected_error += "err " + std::to_string(i) + " " + padding + "\n";
    }
    // A line is at least 4 + 1 + 1 + 64 + 1 = 71 bytes, so 16384 of them make at least 1,163,264
    // bytes, above the 1,048,576 asked for here.
    ASSERT_GT(expected_output.size(), 1u << 20);
    EXPECT_EQ(captured.status.code(), 0);
    EXPECT_EQ(captured.standard_output.size(), expected_output.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both megabyte strings; the
    // size check before it gives the first hint.
    EXPECT_TRUE(captured.standard_output == expected_output);
    EXPECT_EQ(captured.standard_error.size(), expected_error.size());
    EXPECT_TRUE(captured.standard_error == expected_error);
}

TEST(RunToCompletion, KeepsBinaryOutputWhole) {
    const auto captured = run_ok(shell("head -c 5000000 /dev/zero; printf 'a\\0b' >&2"));
    EXPECT_EQ(captured.standard_output, std::string(5000000, '\0'));
    // The length is given because a string built from the bare literal would end at the zero byte,
    // leaving just "a".
    EXPECT_EQ(captured.standard_error, std::string("a\0b", 3));
}

TEST(RunToCompletion, ChildReadsEndOfInputAtOnce) {
    // No input is set on this command. If the child were left with an open, silent input, cat
    // would wait and the run would not return.
    const auto captured = run_ok(Command{"cat"});
    EXPECT_EQ(captured.status.code(), 0);
    EXPECT_EQ(captured.standard_output, "");
    EXPECT_EQ(captured.standard_error, "");
}

// Every byte value, in an order that does not repeat within the size, which is larger than any
// pipe buffer.
std::string varied_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The fixed start makes each call with the same size return the same bytes.
    std::uint32_t state = 1;
    for (char& byte : bytes) {
        // Unsigned arithmetic wraps at 2^32, which serves as the generator's modulus. The first
        // step gives 1664525 + 1013904223 = 1015568748.
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat quickly: its
        // lowest byte comes round every 256 steps. The first state, 1015568748, gives 60.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// sigismember returns 1 for a member, 0 for none and -1 on error, so an error counts as absent.
bool broken_pipe_in(const sigset_t& set) { return sigismember(&set, SIGPIPE) == 1; }

TEST(RunToCompletion, FeedsTheStandardInputWhateverTheChildReads) {
    // With the default action, a SIGPIPE left to this process would end it, tests and all.
    struct sigaction broken_pipe {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &broken_pipe), 0);
    ASSERT_EQ(broken_pipe.sa_handler, SIG_DFL);

    // 5,242,880 bytes cannot sit in a pipe, so the run is still writing when a child stops
    // reading.
    const std::string large = varied_bytes(5 << 20);
    struct Case {
        const char* description;
        Command command;
        std::string expected_output;
        int expected_code;
    };
    // Where the child stops reading early, the rest of the input has to be dropped without turning
    // the run into an error: the child's own exit code and output still come back.
    const Case cases[] = {
        // Both pipes fill while cat runs: writing blocked on the input would never read its output.
        {"echoed whole", Command{"cat"}, large, 0},
        {"never read", shell("exit 3"), "", 3},
        {"read in part", Command{"head"}.arg("-c").arg("10"), large.substr(0, 10), 0},
        {"closed while running", shell("exec <&-; echo after"), "after\n", 0},
        // Its output ends before its input is read: the run goes on until the input is fed.
        {"read after the output ended",
         shell("exec >&- 2>&-; test \"$(wc -c)\" -eq " + std::to_string(large.size())), "", 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.description);
        Command command = item.command;
        command.standard_input = large;
        const auto captured = run_ok(command);
        EXPECT_EQ(captured.status.code(), item.expected_code);
        EXPECT_EQ(captured.standard_output.size(), item.expected_output.size());
        EXPECT_TRUE(captured.standard_output == item.expected_output);
        EXPECT_EQ(captured.standard_error, "");

        sigset_t pending;
        sigset_t blocked;
        ASSERT_EQ(::sigpending(&pending), 0);
        // With a null set this only reads the mask. The run may neither leave SIGPIPE blocked nor
        // leave one waiting, which would end the process once it was unblocked.
        ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
        EXPECT_FALSE(broken_pipe_in(pending));
        EXPECT_FALSE(broken_pipe_in(blocked));
    }
}

TEST(RunToCompletion, LeavesTheCallersPendingBrokenPipeSignalPending) {
    sigset_t broken_pipe;
    sigset_t previous;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    // Blocked first, so that the signal raised next stays pending instead of ending the process.
    // The old mask is kept for the end of the test.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous), 0);
    // Sent to this thread alone, so no other thread can take it.
    ASSERT_EQ(::pthread_kill(::pthread_self(), SIGPIPE), 0);

    // The child exits unread, so the run's own write meets the broken pipe too.
    Command command = shell("exit 0");
    command.standard_input = varied_bytes(5 << 20);
    EXPECT_EQ(run_ok(command).status.code(), 0);

    sigset_t pending;
    sigset_t blocked;
    ASSERT_EQ(::sigpending(&pending), 0);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
    // Pending SIGPIPEs do not queue up: a second one merges with the first. A run that cleared its
    // own without noticing that one was already waiting would take the caller's with it.
    EXPECT_TRUE(broken_pipe_in(pending));
    EXPECT_TRUE(broken_pipe_in(blocked));
    // A zero timeout takes the pending signal without waiting. This has to come before the old
    // mask is restored, or the signal would be delivered then and end the process.
    const timespec no_wait{};
    (void)::sigtimedwait(&broken_pipe, nullptr, &no_wait);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TEST(RunToCompletion, ReportsExitCode) {
    const auto captured = run_ok(shell("printf out; printf err >&2; exit 3"));
    EXPECT_EQ(captured.status.code(), 3);
    // Code and signal exclude each other: a normal exit has no signal, and a death by signal has
    // no code.
    EXPECT_EQ(captured.status.signal(), std::nullopt);
    EXPECT_EQ(captured.standard_output, "out");
    EXPECT_EQ(captured.standard_error, "err");
}

TEST(RunToCompletion, ReportsSignalDeath) {
    const auto captured = run_ok(shell("printf before; kill -9 $$"));
    // A shell would report this death as 128 + 9 = 137; here the code stays empty and the signal
    // is given by itself.
    EXPECT_EQ(captured.status.code(), std::nullopt);
    EXPECT_EQ(captured.status.signal(), 9);
    EXPECT_EQ(captured.standard_output, "before");
}

TEST(RunToCompletion, ReturnsTheErrorOfAProgramThatCannotStart) {
    auto home = TempDir::create();
    ASSERT_TRUE(std::holds_alternative<TempDir>(home));
    const auto not_executable = std::get<TempDir>(home).path() / "not_executable";
    std::ofstream(not_executable) << "#!/bin/sh\n";
    // This replaces all permissions, leaving no execute bit for anyone, so starting the file is
    // refused even to root.
    std::filesystem::permissions(not_executable, std::filesystem::perms::owner_read);

    // A path with a slash is used as it is, and a bare name is looked up on the search path.
    // Either way the failure must arrive as an OsError with its errno, not as a child that exited
    // with some code.
    const std::pair<std::string, int> cases[] = {
        {"/nonexistent/program", ENOENT},
        {"no-such-program-on-the-search-path", ENOENT},
        {"", ENOENT},
        {not_executable.string(), EACCES},
    };
    for (const auto& [program, code] : cases) {
        const auto result = run_to_completion(Command{program});
        ASSERT_TRUE(std::holds_alternative<OsError>(result)) << program;
        EXPECT_EQ(std::get<OsError>(result).code(), code) << program;
    }
    const auto missing = run_to_completion(Command{"/nonexistent/program"});
    EXPECT_NE(std::get<OsError>(missing).diagnostic().find("os error 2"), std::string::npos);
}

TEST(RunToCompletion, RemovesThenAppliesEnvironmentOverridesOnTopOfTheInheritedOnes) {
    ::setenv("PLATFORM_TEST_INHERITED", "kept", 1);
    ::setenv("PLATFORM_TEST_REPLACED", "old", 1);
    ::setenv("PLATFORM_TEST_REMOVED", "gone", 1);
    ::setenv("PLATFORM_TEST_REMOVED_THEN_SET", "old", 1);
    Command command{"env"};
    // PLATFORM_TEST_ADDED is given twice to show that the later value wins and that just one of
    // them reaches the child.
    command.environment_overrides = {
        {"PLATFORM_TEST_REPLACED", "new"},
        {"PLATFORM_TEST_ADDED", "first"},
        {"PLATFORM_TEST_ADDED", "second value"},
        {"PLATFORM_TEST_REMOVED_THEN_SET", "set again"},
    };
    // One name is both removed and set, and must end up set. PLATFORM_TEST is a prefix of the
    // other names, so their survival shows that removal matches whole names.
    command.removed_variables = {"PLATFORM_TEST_REMOVED", "PLATFORM_TEST_REMOVED_THEN_SET",
                                 "PLATFORM_TEST"};
    const auto captured = run_ok(command);
    for (const char* name : {"PLATFORM_TEST_INHERITED", "PLATFORM_TEST_REPLACED",
                             "PLATFORM_TEST_REMOVED", "PLATFORM_TEST_REMOVED_THEN_SET"}) {
        ::unsetenv(name);
    }

    // A multiset, so that a variable passed to the child twice would count as 2 and fail.
    std::multiset<std::string> lines;
    std::istringstream stream(captured.standard_output.to_string());
    for (std::string line; std::getline(stream, line);) {
        lines.insert(line);
    }
    EXPECT_EQ(lines.count("PLATFORM_TEST_INHERITED=kept"), 1u);
    EXPECT_EQ(lines.count("PLATFORM_TEST_REPLACED=new"), 1u);
    EXPECT_EQ(lines.count("PLATFORM_TEST_REPLACED=old"), 0u);
    EXPECT_EQ(lines.count("PLATFORM_TEST_ADDED=second value"), 1u);
    EXPECT_EQ(lines.count("PLATFORM_TEST_ADDED=first"), 0u);
    EXPECT_EQ(lines.count("PATH=" + std::string(std::getenv("PATH"))), 1u);
    EXPECT_EQ(lines.count("PLATFORM_TEST_REMOVED=gone"), 0u);
    EXPECT_EQ(lines.count("PLATFORM_TEST_REMOVED_THEN_SET=set again"), 1u);
    EXPECT_EQ(lines.count("PLATFORM_TEST_REMOVED_THEN_SET=old"), 0u);
}

TEST(RunToCompletion, StartsTheProgramInItsWorkingDirectory) {
    const auto directory = std::get<TempDir>(TempDir::create());
    std::filesystem::create_directory(directory.path() / "sub");
    // The temporary stream closes at the end of this statement. A program file still open for
    // writing could not be started.
    std::ofstream(directory.path() / "sub" / "tool") << "#!/bin/sh\npwd -P\n";
    std::filesystem::permissions(directory.path() / "sub" / "tool",
                                 std::filesystem::perms::owner_all);
    // A relative program path is found from the working directory.
    Command command{"./sub/tool"};
    command.working_directory = directory.path().string();
    // pwd -P prints the path with links resolved, so the expected path is made canonical too.
    EXPECT_EQ(run_ok(command).standard_output.to_string(),
              std::filesystem::canonical(directory.path()).string() + "\n");

    command.working_directory = (directory.path() / "missing").string();
    const auto missing = run_to_completion(command);
    ASSERT_TRUE(std::holds_alternative<OsError>(missing));
    EXPECT_EQ(std::get<OsError>(missing).code(), ENOENT);
}

// Descriptors of this process that any child inherits.
std::set<int> inheritable_descriptors() {
    std::set<int> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = ::fcntl(fd, F_GETFD);
        // Descriptors marked close-on-exec vanish when the child starts its program; one that
        // fcntl cannot read has already been closed.
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) {
            descriptors.insert(fd);
        }
    }
    return descriptors;
}

TEST(RunToCompletion, ConcurrentChildrenSeeOnlyTheirOwnPipes) {
    // Taken before the threads start, as pipes opened by their runs could otherwise slip into the
    // expected set.
    std::set<int> expected = inheritable_descriptors();
    expected.insert({0, 1, 2});

    // Each child lists its descriptors: those it inherited plus the one the listing opens.
    constexpr std::size_t thread_count = 4;
    // Each thread writes to its own slot and the vector never grows, so no lock is needed. The
    // slots are read after the joins.
    std::vector<std::string> problems(thread_count);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thread_count; ++t) {
        // The index is captured by value because the loop goes on changing it; what is captured by
        // reference outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                auto result = run_to_completion(Command{"ls"}.arg("/proc/self/fd"));
                if (!std::holds_alternative<CapturedOutput>(result)) {
                    problems[t] = "ls did not start";
                    return;
                }
                std::istringstream listing(std::get<CapturedOutput>(result).standard_output.to_string());
                int extra = 0;
                for (int fd; listing >> fd;) {
                    extra += expected.count(fd) == 0 ? 1 : 0;
                }
                // With 0, 1 and 2 expected, a listing of 0 1 2 3 has one extra, the directory ls
                // has open. A pipe end inherited from another thread's run would make it two.
                if (extra != 1) {
                    problems[t] = std::get<CapturedOutput>(result).standard_output.to_string();
                    return;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const std::string& problem : problems) {
        EXPECT_EQ(problem, "");
    }
}

// The listing's own descriptor is counted as well, but equally in each call, so comparing two
// counts cancels it out.
std::size_t open_descriptor_count() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator{}));
}

TEST(RunToCompletion, LeavesNoDescriptorOpen) {
    const std::size_t before = open_descriptor_count();
    // Repeated so that even a rare leak shows up; one descriptor lost per run would raise the
    // count by 1000.
    for (int i = 0; i < 1000; ++i) {
        run_ok(Command{"true"});
    }
    (void)run_to_completion(Command{"/nonexistent"});
    EXPECT_EQ(open_descriptor_count(), before);
}

// The same contract as the one-argument form, with the way of noticing the exit chosen by the
// caller.
CapturedOutput run_ok(const Command& command, ExitDetection detection) {
    auto result = run_to_completion(command, detection);
    if (auto* error = std::get_if<OsError>(&result)) {
        ADD_FAILURE() << command.program << " did not run: " << error->diagnostic();
        return {};
    }
    return std::get<CapturedOutput>(std::move(result));
}

class ExitNoticed : public ::testing::TestWithParam<ExitDetection> {};

INSTANTIATE_TEST_SUITE_P(BothWays, ExitNoticed,
                         ::testing::Values(ExitDetection::descriptor_when_available,
                                           ExitDetection::polling));

TEST_P(ExitNoticed, StopsReadingWhatALeftoverProcessHoldsOpen) {
    // The background sleep keeps both streams open after the shell has exited.
    Command command = shell("sleep 5 & echo started; echo also >&2");
    command.lingering_output_grace = std::chrono::milliseconds(100);
    const auto started = std::chrono::steady_clock::now();
    const auto captured = run_ok(command, GetParam());
    // The limit lies between the 100 ms grace and the 5 s sleep: a run that waited for the streams
    // to end would take about 5 s and fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_TRUE(captured.standard_output_cut_off);
    EXPECT_TRUE(captured.standard_error_cut_off);
    // Cutting a stream off keeps what had already been read from it.
    EXPECT_EQ(captured.standard_output, "started\n");
    EXPECT_EQ(captured.standard_error, "also\n");
    EXPECT_EQ(captured.status.code(), 0);

    // Only the stream that stays open is cut off.
    Command error_held = shell("sleep 5 >/dev/null & echo whole");
    // The sleep has its output sent elsewhere but still holds the error stream, so the output ends
    // with the shell and the error stream alone runs into the grace.
    error_held.lingering_output_grace = std::chrono::milliseconds(100);
    const auto partly = run_ok(error_held, GetParam());
    EXPECT_FALSE(partly.standard_output_cut_off);
    EXPECT_TRUE(partly.standard_error_cut_off);
    EXPECT_EQ(partly.standard_output, "whole\n");

    // A child that is silent but still running is not cut off, and nothing holds its streams once
    // it exits.
    EXPECT_FALSE(run_ok(shell("sleep 0.2; echo done"), GetParam()).output_cut_off());
}

TEST_P(ExitNoticed, InputLeftUnreadEndsWithTheChild) {
    // The background sleep holds the input open without reading it, after the shell has exited.
    Command command = shell("sleep 30 <&0 >/dev/null 2>&1 &");
    // More than the pipe takes, so bytes remain unwritten when the shell exits. As the sleep still
    // holds the reading end, no broken pipe stops the writing; the run has to give up by itself.
    command.standard_input = varied_bytes(5 << 20);
    // Longer than the 5 s allowed below, so the test also fails if unread input is made to wait
    // out the grace.
    command.lingering_output_grace = std::chrono::seconds(10);
    const auto started = std::chrono::steady_clock::now();
    const auto captured = run_ok(command, GetParam());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(captured.status.code(), 0);
    EXPECT_FALSE(captured.output_cut_off());
}

TEST_P(ExitNoticed, ATimeLimitEndsTheWholeGroupAndKeepsWhatWasRead) {
    struct Case {
        const char* description;
        const char* script;
        std::string input;
    };
    // The limit strikes in three different states: with the streams open and a second process
    // holding them, with both streams already ended, and with input still to be written.
    const Case cases[] = {
        {"still writing", "echo started; sleep 30 & sleep 30", ""},
        {"streams closed", "echo started; exec >&- 2>&-; sleep 30", ""},
        {"input unread", "echo started; sleep 30", varied_bytes(5 << 20)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.description);
        Command command = shell(item.script);
        command.standard_input = item.input;
        command.time_limit = std::chrono::milliseconds(300);
        const auto started = std::chrono::steady_clock::now();
        const auto captured = run_ok(command, GetParam());
        // The sleeps last 30 s, so finishing within 5 s shows that the limit ended the run.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_TRUE(captured.timed_out);
        // The status is the killed child's own, so a time-out shows as a death by SIGKILL as well
        // as in the flag.
        EXPECT_EQ(captured.status.signal(), SIGKILL);
        EXPECT_EQ(captured.standard_output, "started\n");
    }
    // Without a time limit, a plain non-zero exit must not count as a time-out.
    EXPECT_FALSE(run_ok(shell("exit 3"), GetParam()).timed_out);
}

TEST(RunToCompletion, TheChildHasNoControllingTerminal) {
    // A session of its own: opening the terminal fails instead of stopping the child.
    const auto captured = run_ok(shell(
        "read -r pid name state parent group session rest </proc/$$/stat; echo $session $pid;"
        "exec 3</dev/tty && echo tty"));
    const std::string output = captured.standard_output.to_string();
    // The script prints "tty" only if the terminal could be opened; the shell's complaint goes to
    // the error stream, which is not checked.
    EXPECT_EQ(output.find("tty"), std::string::npos) << output;
    std::istringstream ids(output);
    long session = 0;
    long pid = 0;
    ids >> session >> pid;
    // A process that leads its own session has a session number equal to its pid.
    EXPECT_EQ(session, pid);
}

}  // namespace
}  // namespace platform
