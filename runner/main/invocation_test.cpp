/*
 * Drives whole invocations in memory and checks the exit status and the exact text on each stream.
 * Most tests go through run_with, which calls invoke with string sinks and a fixed environment;
 * the output error test passes a failing sink instead. Log files are written to temporary
 * directories and read back. The last test needs a child process, because its notice bypasses the
 * sinks and goes to the real standard error.
 */
#include "runner/main/invocation.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/temp_dir.hpp"
#include "runner/execution/execution_test_support.hpp"
#include "runner/report/test_sinks.hpp"

namespace runner {
namespace {

using execution_test::entry_of;
using testing_support::FailingSink;
using Arguments = std::vector<std::string>;

// Two passing cases, of which beta also prints. Their order here is the order the listing and log
// checks expect.
const std::vector<RegistryEntry> passing_registry = {
    entry_of("alpha", execution_test::passes), entry_of("beta", execution_test::prints)};

// One pass and one failure, so the summary must show both counts and the status must be 101.
const std::vector<RegistryEntry> failing_registry = {
    entry_of("alpha", execution_test::passes), entry_of("beta", execution_test::fails)};

// What one invocation left behind: its status and the full text of both streams.
struct Finished {
    int status;
    std::string out;
    std::string err;
};

// The streams are marked as no terminal by default. The registry and the default environment are
// only borrowed for the call, so nothing may keep them afterwards.
Finished run_with(const std::vector<RegistryEntry>& registry, const Arguments& arguments,
                  const Environment& environment = FixedEnvironment{}) {
    StringSink out;
    StringSink err;
    // invoke returns its status instead of exiting, which is what lets many runs share one test
    // process.
    const int status = invoke(registry, arguments, environment, Streams{out, err});
    return {status, out.text(), err.text()};
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison. Binary mode keeps the line feeds as written.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// std::get throws when no directory could be created, which fails the test at that point.
platform::TempDir temp_dir() { return std::get<platform::TempDir>(platform::TempDir::create()); }

// The options after `--help` do not alter the outcome: help is printed, the status is 0 and
// standard error stays empty. The usage line takes its program name from the first argument.
TEST(Entry, HelpGoesToStandardOutputWithStatusZero) {
    const Finished finished = run_with(passing_registry, {"suite", "--help", "--format", "xml"});

    EXPECT_EQ(finished.status, 0);
    EXPECT_TRUE(finished.out.starts_with("Usage: suite [OPTIONS] [FILTERS...]\n\nOptions:\n"))
        << finished.out;
    EXPECT_EQ(finished.err, "");
}

TEST(Entry, RefusedCommandLineWritesOneErrorLineAndNothingElse) {
    const platform::TempDir dir = temp_dir();
    const auto log = dir.path() / "refused.log";

    // The acceptable `--logfile` comes before the unknown option on purpose: the log must not be
    // created until the whole command line has been accepted.
    const Finished finished =
        run_with(passing_registry, {"suite", "--logfile", log.string(), "--bogus=1"});

    EXPECT_EQ(finished.status, failure_status);
    EXPECT_EQ(finished.err, "error: Unrecognized option: 'bogus'\n");
    EXPECT_EQ(finished.out, "");  // not even the --logfile warning
    EXPECT_FALSE(std::filesystem::exists(log));
}

// The listing starts directly with a case name, so the warning runs into it as "deprecatedalpha:
// test". A run's header begins with a line feed, which ends the warning's line.
TEST(Entry, LogfileWarningEndsWithoutALineFeedBeforeAListingOrARun) {
    const platform::TempDir dir = temp_dir();
    const auto log = dir.path() / "list.log";

    const Finished listing =
        run_with(passing_registry, {"suite", "--logfile", log.string(), "--list"});

    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out,
              "warning: `--logfile` is deprecated"
              "alpha: test\nbeta: test\n\n2 tests, 0 benchmarks\n");
    EXPECT_EQ(listing.err, "");
    EXPECT_EQ(read_file(log), "test alpha\ntest beta\n");

    // Reuses the path of the listing's log. One thread fixes the order of the two lines, and the
    // exact comparison below also shows that the earlier content was replaced, not appended to.
    const Finished run =
        run_with(passing_registry, {"suite", "--logfile", log.string(), "--test-threads", "1"});

    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("warning: `--logfile` is deprecated\nrunning 2 tests\n"))
        << run.out;
    EXPECT_EQ(read_file(log), "ok alpha\nok beta\n");
}

TEST(Entry, LogfileWarningLeavesMachineReportsWellFormed) {
    const platform::TempDir dir = temp_dir();
    const std::string log = (dir.path() / "machine.log").string();
    // Options to add to the common ones, and how standard output must begin. A warning written
    // there would come first and break the match.
    struct Case {
        Arguments options;
        std::string out_start;
    };
    // A junit listing is the human one, but the format alone decides where the warning goes.
    const std::vector<Case> cases = {{{"--format", "json"}, "{ \"type\": \"suite\""},
                                     {{"--format", "json", "--list"}, "{ \"type\": \"suite\""},
                                     {{"--format", "junit"}, "<?xml"},
                                     {{"--format", "junit", "--list"}, "alpha: test\n"}};
    for (const Case& c : cases) {
        Arguments arguments = {"suite", "--logfile", log, "-Zunstable-options"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Finished finished =
            run_with(passing_registry, arguments, FixedEnvironment{{"GOLDEN_BOOTSTRAP", ""}});
        // Names the failing combination, for example "json json" for a run and "json --list" for a
        // listing.
        const std::string context = c.options[1] + " " + c.options.back();
        EXPECT_EQ(finished.status, 0) << context;
        EXPECT_EQ(finished.err, "warning: `--logfile` is deprecated\n") << context;
        EXPECT_TRUE(finished.out.starts_with(c.out_start)) << context << "\n" << finished.out;
    }
}

// Covers the listing, the run on one thread and the run on two, since an output error has to find
// its way back to invoke from each of them.
TEST(Entry, OutputErrorsEndWithTheIoErrorLine) {
    const std::vector<Arguments> command_lines = {
        {"suite", "--list"}, {"suite", "--test-threads", "1"}, {"suite", "--test-threads", "2"}};
    for (const Arguments& arguments : command_lines) {
        FailingSink out;
        StringSink err;
        // Only standard output fails; the working error sink lets the resulting line be checked.
        const int status =
            invoke(passing_registry, arguments, FixedEnvironment{}, Streams{out, err});

        EXPECT_EQ(status, failure_status) << arguments[1];
        EXPECT_EQ(err.text(), "error: io error when listing tests: Broken pipe\n") << arguments[1];
    }

    // The log file cannot be created: the same line, for a run too.
    for (const std::string mode : {"--list", "--quiet"}) {
        // The parent directory does not exist, so the log cannot be created. `--list` takes the
        // listing path and `--quiet` the run path.
        const Finished finished = run_with(
            passing_registry, {"suite", "--logfile", "/nonexistent-directory/x.log", mode});
        EXPECT_EQ(finished.status, failure_status) << mode;
        EXPECT_EQ(finished.err,
                  "error: io error when listing tests: No such file or directory (os error 2)\n")
            << mode;
    }
}

// Repeated with one and two threads, because the verdict must not depend on how the cases are
// spread.
TEST(Entry, RunStatusTellsWhetherEveryCasePassed) {
    for (const std::string threads : {"1", "2"}) {
        const Finished passing = run_with(passing_registry, {"suite", "--test-threads", threads});
        EXPECT_EQ(passing.status, 0) << threads;
        EXPECT_NE(passing.out.find("test result: ok. 2 passed; 0 failed;"), std::string::npos)
            << passing.out;

        const Finished failing = run_with(failing_registry, {"suite", "--test-threads", threads});
        EXPECT_EQ(failing.status, failure_status) << threads;
        EXPECT_NE(failing.out.find("test result: FAILED. 1 passed; 1 failed;"), std::string::npos)
            << failing.out;
        // Output is captured by default, so the failed case's notice belongs to its captured
        // output and not to standard error.
        EXPECT_EQ(failing.err, "") << threads;
    }
}

// The case sleeps 5 ms against a limit of 1 ms, so it passes its own checks but is over the limit.
// Only `--ensure-time` turns that into a failure; `--report-time` shows the duration and leaves
// the verdict ok.
TEST(Entry, EnsuredIntegrationTimeOfOneMillisecondFailsASlowPassingCase) {
    const std::vector<RegistryEntry> registry = {entry_of("slow", execution_test::sleeps_5ms)};
    const FixedEnvironment environment{{"GOLDEN_BOOTSTRAP", ""},
                                       {"GOLDEN_TEST_TIME_INTEGRATION", "1,1"}};

    const Finished ensured = run_with(
        registry, {"suite", "-Z", "unstable-options", "--ensure-time", "--test-threads", "1"},
        environment);
    EXPECT_EQ(ensured.status, failure_status);
    // Matching only "<0." accepts a duration below one second without fixing digits that vary from
    // run to run.
    EXPECT_NE(ensured.out.find("test slow ... FAILED (time limit exceeded) <0."),
              std::string::npos)
        << ensured.out;

    const Finished reported = run_with(
        registry, {"suite", "-Z", "unstable-options", "--report-time", "--test-threads", "1"},
        environment);
    EXPECT_EQ(reported.status, 0);
    EXPECT_NE(reported.out.find("test slow ... ok <0."), std::string::npos) << reported.out;
}

TEST(Entry, BadThreadsVariableStopsTheRunnerWithANoticeOnStandardError) {
    // This style starts the test binary afresh for the child. The pattern below expects the note
    // line, which only the first notice of a process carries, and an earlier failing case in this
    // process would have used it up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Nothing is captured at this point, so the notice goes to the real standard error, where the
    // pattern is matched. The child exits with 101 only if both sinks stayed empty; text in either
    // gives 1 and fails the test.
    EXPECT_EXIT(
        {
            ::unsetenv("GOLDEN_BACKTRACE");
            const Finished finished = run_with(passing_registry, {"suite"},
                                               FixedEnvironment{{"GOLDEN_TEST_THREADS", "zero"}});
            // Nothing of the run reaches the report: the variable is read before the header.
            std::exit(finished.out.empty() && finished.err.empty() ? finished.status : 1);
        },
        ::testing::ExitedWithCode(failure_status),
        "^\nthread 'main' \\([0-9]+\\) panicked at [^\n]+:[0-9]+:[0-9]+:\n"
        "GOLDEN_TEST_THREADS is `zero`, should be a positive integer.\n"
        "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n$");
}

}  // namespace
}  // namespace runner
