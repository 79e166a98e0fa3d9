/*
 * Checks the failure notices from end to end: their exact text, the single note line per process,
 * the stack traces, and where a notice lands when a case fails inside a run. Tests that depend on
 * process-wide state run their body in a child process and judge it by exit status and standard
 * error. Tests of one thread's notices run in the test process on a short-lived thread, whose
 * notice settings are its own. Tests that go through run_selection read the notices back from the
 * captured output of each case result.
 */
#include "runner/notice.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "runner/capture.hpp"
#include "runner/main/invocation.hpp"
#include "runner/execution/execution.hpp"
#include "runner/execution/execution_test_support.hpp"
#include "runner/failure.hpp"
#include "platform/file.hpp"
#include "platform/system_extras.hpp"
#include "platform/thread.hpp"
#include "runner/report/output.hpp"

namespace runner {
namespace {

using execution_test::entry_of;
using execution_test::Operation;
using execution_test::RecordingReport;

// Also spliced into a regular expression by the last test, which works because the text holds no
// regex metacharacters. The line feed at its end belongs to the match.
constexpr std::string_view note_line =
    "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";

// Everything about the first notice of the process is checked in a fresh process of its own: the
// flag that decides it belongs to the process, and earlier tests have given notices already.
void use_fresh_processes() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

// Writes to the descriptor directly, so nothing is left in a stdio buffer when the child exits.
// The result can be dropped because a failed write shows up as a mismatch in the parent.
void write_to_stderr(const std::string& text) { (void)platform::write_all(STDERR_FILENO, text); }

// The pattern is anchored at both ends, so it must account for everything on standard error: a
// note line after the second notice would fail the match. The message with its own line feed must
// pass through unchanged.
TEST(Notice, OnlyTheFirstNoticeOfTheProcessCarriesTheNoteLine) {
    use_fresh_processes();
    EXPECT_EXIT(
        {
            write_to_stderr(issue_failure_notice("worker", 4242, {"src/x.cpp", 12, 5},
                                                   "it broke\n  detail", false));
            write_to_stderr(issue_failure_notice("other", 7, {"src/y.cpp", 1, 2}, "again", false));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^\nthread 'worker' \\(4242\\) panicked at src/x.cpp:12:5:\n"
        "it broke\n  detail\n"
        "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n"
        "\nthread 'other' \\(7\\) panicked at src/y.cpp:1:2:\n"
        "again\n$");
}

// The fallback build walks no stack: its backtraces are the heading alone.
const char* const no_stack_walk = "this build walks no stack";

// The pattern wants at least one numbered frame under each heading, which is why a build without
// frames skips. No note line is allowed between the message and the heading, not even in the first
// notice.
TEST(Notice, BacktraceReplacesTheNoteLineWithAStackTraceOnEveryNotice) {
    if (platform::stack_frames().empty()) GTEST_SKIP() << no_stack_walk;
    use_fresh_processes();
    EXPECT_EXIT(
        {
            write_to_stderr(issue_failure_notice("main", 1, {"a.cpp", 1, 1}, "one", true));
            write_to_stderr(issue_failure_notice("main", 1, {"a.cpp", 2, 1}, "two", true));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^\nthread 'main' \\(1\\) panicked at a.cpp:1:1:\none\n"
        "stack backtrace:\n(  [0-9]+: [^\n]+\n)+"
        "\nthread 'main' \\(1\\) panicked at a.cpp:2:1:\ntwo\n"
        "stack backtrace:\n(  [0-9]+: [^\n]+\n)+$");
}

// Adds up the occurrences over all case results, so it does not matter which case received the
// note line. Searching on from one past the last hit also counts a repeat within one output.
std::size_t note_lines_in(const RecordingReport& report) {
    std::size_t count = 0;
    for (const auto& result : report.of(Operation::case_result)) {
        for (std::size_t at = result.output.find(note_line); at != std::string::npos;
             at = result.output.find(note_line, at + 1)) {
            ++count;
        }
    }
    return count;
}

// The note line may land in any of the three outputs, so the test checks only their total.
TEST(Notice, FailuresAtNearlyTheSameTimeGiveOneNoteLineInWhicheverOutput) {
    use_fresh_processes();
    // The threadsafe style runs the test body again in the child as far as EXPECT_EXIT, so a
    // registry built here exists there too.
    const std::vector<RegistryEntry> registry = {entry_of("fails_1", execution_test::fails),
                                                 entry_of("fails_2", execution_test::fails),
                                                 entry_of("fails_3", execution_test::fails)};
    // The exit status carries the count to the parent: 1 is right, 0 would mean the note line was
    // lost, and 3 that each failure printed its own. The empty pattern accepts whatever is on
    // standard error.
    EXPECT_EXIT(
        {
            RecordingReport report;
            run_selection(RunConfiguration{}, registry, report, 3);
            std::exit(static_cast<int>(note_lines_in(report)));
        },
        ::testing::ExitedWithCode(1), "");
}

// Each worker takes the run's setting; the process environment is not consulted.
TEST(Notice, WorkersFollowTheRunsBacktraceSettingNotTheProcessEnvironment) {
    use_fresh_processes();
    const std::vector<RegistryEntry> registry = {entry_of("fails_1", execution_test::fails),
                                                 entry_of("fails_2", execution_test::fails)};
    // Counts the results that contain a trace, at most one per case, so the answer lies between 0
    // and 2. It looks for the heading alone, so builds that walk no stack need no skip.
    auto traces_in = [&registry](bool backtrace) {
        RunConfiguration config;
        config.backtrace = backtrace;
        RecordingReport report;
        run_selection(config, registry, report, 2);
        int traces = 0;
        for (const auto& result : report.of(Operation::case_result)) {
            traces += result.output.find("stack backtrace:\n") != std::string::npos;
        }
        return traces;
    };
    // The environment says the opposite of the configuration in both runs, so following the wrong
    // one changes the counts. A failure exits with 1 + without * 3 + with, which is never 0 and
    // tells the pairs apart: without = 2 and with = 1 gives 8.
    EXPECT_EXIT(
        {
            ::setenv("GOLDEN_BACKTRACE", "1", 1);
            const int without = traces_in(false);
            ::unsetenv("GOLDEN_BACKTRACE");
            const int with = traces_in(true);
            std::exit(without == 0 && with == 2 ? 0 : 1 + without * 3 + with);
        },
        ::testing::ExitedWithCode(0), "");
}

// The variable is removed from the process, so a trace can only come from the environment passed
// to invoke. The value "zero" is no positive integer and makes the runner stop by itself. The
// notice is expected on the real standard error, not in the `err` sink.
TEST(Notice, TheRunnersOwnStopFollowsTheEnvironmentItWasGiven) {
    if (platform::stack_frames().empty()) GTEST_SKIP() << no_stack_walk;
    use_fresh_processes();
    EXPECT_EXIT(
        {
            ::unsetenv("GOLDEN_BACKTRACE");
            StringSink out;
            StringSink err;
            const std::vector<std::string> arguments = {"suite"};
            std::exit(invoke({}, arguments,
                                FixedEnvironment{{"GOLDEN_TEST_THREADS", "zero"},
                                                 {"GOLDEN_BACKTRACE", "1"}},
                                Streams{out, err}));
        },
        ::testing::ExitedWithCode(failure_status),
        "^\nthread 'main' \\([0-9]+\\) panicked at [^\n]+:\n"
        "GOLDEN_TEST_THREADS is `zero`, should be a positive integer.\n"
        "stack backtrace:\n(  [0-9]+: [^\n]+\n)+$");
}

// ---- fail() ----

TEST(Notice, FailWritesTheRaisingThreadsIdAndTheRealPositionIntoItsCapture) {
    std::string output;
    std::optional<Failure> raised;
    std::uint64_t raising_thread = 0;
    int line = 0;
    // The lambda writes the locals by reference, and the join makes them readable afterwards
    // without a lock.
    std::thread([&] {
        set_thread_notices({"raiser", false});
        raising_thread = platform::current_thread_id();
        const CaptureScope capture(output);
        try {
            // Must stay directly above the call to fail, since the expected line is computed as
            // the next one.
            line = __LINE__ + 1;
            fail("raised here");
        } catch (const Failure& failure) {
            raised = failure;
        }
    }).join();

    ASSERT_TRUE(raised.has_value());
    EXPECT_NE(raising_thread, platform::current_thread_id());
    EXPECT_EQ(raised->message(), "raised here");
    EXPECT_EQ(raised->position().file, __FILE__);
    EXPECT_EQ(raised->position().line, static_cast<std::uint_least32_t>(line));
    EXPECT_GT(raised->position().column, 0u);
    // The column comes from the failure itself, because its exact value depends on the compiler.
    const std::string expected = "\nthread 'raiser' (" + std::to_string(raising_thread) +
                                 ") panicked at " + __FILE__ + ":" + std::to_string(line) + ":" +
                                 std::to_string(raised->position().column) + ":\nraised here\n";
    // Only the start is compared: a note line follows when this happens to be the first notice of
    // the process, and that depends on which tests ran before.
    EXPECT_TRUE(output.starts_with(expected)) << output;
}

TEST(Notice, UnnamedThreadsAreNamedSoInTheirNotices) {
    std::string notice;
    // A new thread that never calls set_thread_notices still has the default identity.
    std::thread([&] { notice = current_thread_notice({"a.cpp", 1, 2}, "m"); }).join();
    EXPECT_TRUE(notice.starts_with("\nthread '<unnamed>' (")) << notice;
}

// A failure raised while another one unwinds the case cannot be caught.
struct FailsAgainWhileUnwinding {
    ~FailsAgainWhileUnwinding() { fail("second failure"); }
};

// The guard has to exist before the first failure, so that its destructor raises the second one
// during unwinding. The text printed first shows that earlier output is saved as well.
void fails_twice() {
    const FailsAgainWhileUnwinding guard;
    print_out("before\n");
    fail("first failure");
}

// A file that cannot be opened reads as an empty string, which then fails the comparison in the
// test.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Standard output of the dying process goes to this file; the parent reads it afterwards.
std::string standard_output_file(pid_t test_process) {
    // The name is built from the test process's id, which the child gets from getppid and the
    // parent from getpid, so both arrive at the same path.
    return ::testing::TempDir() + "runner_notice_test_stdout_" + std::to_string(test_process);
}

TEST(Notice, SecondFailureWhileUnwindingSavesTheCapturedOutputThenAborts) {
    use_fresh_processes();
    const std::vector<RegistryEntry> registry = {entry_of("fails_twice", fails_twice)};
    // Standard output is flushed before dup2 so that text already buffered does not end up in the
    // file. The second notice goes to standard error without a note line, since the first failure
    // has used it up. ASSERT_EXIT ends the test here on a mismatch, before the file is read.
    ASSERT_EXIT(
        {
            std::fflush(stdout);
            const int file = ::open(standard_output_file(::getppid()).c_str(),
                                    O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(file, STDOUT_FILENO);
            RecordingReport report;
            run_selection(RunConfiguration{}, registry, report, 1);
        },
        ::testing::KilledBySignal(SIGABRT),
        "^\nthread 'fails_twice' \\([0-9]+\\) panicked at [^\n]*notice_test.cpp:[0-9]+:[0-9]+:\n"
        "second failure\n$");

    const std::string path = standard_output_file(::getpid());
    const std::string captured = read_file(path);
    // Removed before the check, so a mismatch leaves no file behind.
    std::remove(path.c_str());
    // regex_match has to cover the whole file: the printed text, then the first notice with its
    // note line, and nothing after it.
    EXPECT_TRUE(std::regex_match(
        captured,
        std::regex("before\n\nthread 'fails_twice' \\([0-9]+\\) panicked at [^\n]*notice_test.cpp:"
                   "[0-9]+:[0-9]+:\nfirst failure\n" +
                   std::string(note_line))))
        << captured;
}

}  // namespace
}  // namespace runner
