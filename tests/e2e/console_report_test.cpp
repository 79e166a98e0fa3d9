// The pretty and terse reports, colour, the log file and output errors of the built suite.

#include "tests/e2e/e2e_support.hpp"

namespace e2e {
namespace {

// The serial pretty case lines, each "test NAME ... " and its result word, in registry order.
std::string case_lines(std::string_view failing = "") {
    // With the default empty argument no name matches, so every case is reported as ok.
    std::string lines;
    for (std::string_view name : all_cases) {
        lines += "test " + std::string(name) + (name == failing ? " ... FAILED\n" : " ... ok\n");
    }
    return lines;
}

// The first newline makes the blank line after the pretty case lines. The terse report has no such
// line after its dots, so its expectations drop that character with substr(1). The D stands where
// normalised output has the duration.
const std::string all_pass_summary =
    "\ntest result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in D\n\n";

struct Report {
    std::vector<std::string> arguments;
    std::string expected;  // normalised
};

using ConsoleReport = FixtureSuite;

TEST_F(ConsoleReport, AllPassingRunsInBothFormats) {
    // The second row can leave the thread count open, because nine equal dots look the same in
    // whatever order the cases finish. The last row shows that an explicit --format prevails over
    // --quiet.
    const Report reports[] = {
        {{"--test-threads", "1"}, "\nrunning 9 tests\n" + case_lines() + all_pass_summary},
        {{"-q"}, "\nrunning 9 tests\n.........\n" + all_pass_summary.substr(1)},
        {{"--format", "terse", "--test-threads", "1"},
         "\nrunning 9 tests\n.........\n" + all_pass_summary.substr(1)},
        {{"--quiet", "--format", "pretty", "--test-threads", "1"},
         "\nrunning 9 tests\n" + case_lines() + all_pass_summary},
    };
    for (const Report& report : reports) {
        SCOPED_TRACE(::testing::PrintToString(report.arguments));
        const Result result = suite(report.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(normalised(result.out), report.expected);
        EXPECT_EQ(result.err, "");
    }
}

using ConsoleFailure = FixtureSuite;

TEST_F(ConsoleFailure, OneFailingCaseInBothFormats) {
    // The exit code of 1 given here comes back as "left: 1" in the expected failure text.
    fake_tool_for("setup testid", "exit 1");
    // The pretty, terse and parallel reports all end with this same text, so it is written once
    // and starts with the newline that closes the case lines or the dots.
    const std::string failures =
        "\nfailures:\n\n"
        "---- golden_setup stdout ----\n"
        "\nthread 'golden_setup' (TID) panicked at tests/golden_vask.cpp:L:C:\n"
        "assertion `left == right` failed: exit code mismatch for setup\n"
        "  left: 1\n"
        " right: 0\n"
        "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n"
        "\n\nfailures:\n"
        "    golden_setup\n"
        "\ntest result: FAILED. 8 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
        "finished in D\n\n";
    // In the terse report a failure breaks the row of dots: five cases have passed, so the row
    // ends with 5/9, the failing case gets a line of its own, and three more dots complete the
    // nine.
    const Report reports[] = {
        {{"--test-threads", "1"}, "\nrunning 9 tests\n" + case_lines("golden_setup") + failures},
        {{"-q", "--test-threads", "1"},
         "\nrunning 9 tests\n..... 5/9\ngolden_setup --- FAILED\n..." + failures},
    };
    for (const Report& report : reports) {
        SCOPED_TRACE(::testing::PrintToString(report.arguments));
        const Result result = suite(report.arguments);
        EXPECT_EQ(result.status, 101);
        EXPECT_EQ(normalised(result.out), report.expected);
        EXPECT_EQ(result.err, "");
    }

    // In the parallel style the failure shows in a whole case line, wherever it finishes.
    const Result parallel = suite({"--test-threads", "3"});
    EXPECT_EQ(parallel.status, 101);
    EXPECT_EQ(lines_with(parallel.out, "test golden_setup ").size(), 1u);
    EXPECT_EQ(lines_with(parallel.out, "test golden_setup ").front(), "test golden_setup ... FAILED");
    EXPECT_EQ(lines_with(parallel.out, " ... ok").size(), 8u);
    // The report is cut at the failures heading because the case lines before it come in order of
    // completion, which differs from run to run.
    const std::string tail = normalised(parallel.out.substr(parallel.out.find("\nfailures:")));
    EXPECT_EQ(tail, failures);
}

using LogFile = FixtureSuite;

TEST_F(LogFile, HoldsOneLinePerResultOrListedEntry) {
    fake_tool_for("setup testid", "exit 1");
    const fs::path log = scratch() / "log";
    // Old content shows that a run replaces the log instead of appending to it.
    write_file(log, "left over from an earlier run\n");

    const Result ran = suite({"--logfile", log.string(), "--test-threads", "1"});
    EXPECT_EQ(ran.status, 101);
    // The warning ends without a newline; the line break seen here is the one that opens the
    // report.
    EXPECT_EQ(ran.out.rfind("warning: `--logfile` is deprecated\nrunning 9 tests\ntest ", 0), 0u)
        << ran.out;
    std::string results;
    for (std::string_view name : all_cases) {
        results += (name == "golden_setup" ? "failed " : "ok ") + std::string(name) + "\n";
    }
    EXPECT_EQ(read_file(log), results);

    // The listing writes to the same log, so the comparison below also shows that the results of
    // the run before it are gone.
    const Result listing = suite({"--list", "--logfile", log.string()});
    EXPECT_EQ(listing.status, 0);
    std::string listed;
    std::string entries;
    for (std::string_view name : all_cases) {
        listed += "test " + std::string(name) + "\n";
        entries += std::string(name) + ": test\n";
    }
    // A listing does not open with a newline, so its first entry follows the warning on the same
    // line.
    EXPECT_EQ(listing.out,
              "warning: `--logfile` is deprecated" + entries + "\n9 tests, 0 benchmarks\n");
    EXPECT_EQ(read_file(log), listed);
}

TEST_F(ConsoleReport, ColourFollowsTheColourOption) {
    const Result always = suite({"--color", "always", "--test-threads", "1"});
    // The escape sequences switch to green and back, and enclose only the result word. In the
    // terse report below, each dot has its own pair.
    EXPECT_NE(always.out.find("test golden_setup ... \x1b[32mok\x1b[0m\n"), std::string::npos)
        << always.out;
    EXPECT_NE(always.out.find("\ntest result: \x1b[32mok\x1b[0m. 9 passed;"), std::string::npos);
    const Result terse = suite({"--color", "always", "-q"});
    EXPECT_NE(terse.out.find("\nrunning 9 tests\n\x1b[32m.\x1b[0m\x1b[32m.\x1b[0m"),
              std::string::npos)
        << terse.out;

    // "auto" colours only a terminal; here standard output is a pipe. Listings are never coloured.
    const std::vector<std::string> plain_lines[] = {
        {"--color", "never"}, {"--color", "auto"}, {}, {"--color", "always", "--list"}};
    for (const auto& arguments : plain_lines) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Result plain = suite(arguments);
        EXPECT_EQ(plain.status, 0);
        // Without this check, an empty output would pass the search for escape characters.
        EXPECT_NE(plain.out.find("golden_setup"), std::string::npos);
        EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
    }
}

// The out field is what still reaches the pipe before the write or the opening of the log fails.
struct Unwritable {
    std::vector<std::string> arguments;
    const char* redirection;  // of standard output, for bash
    std::string out;
};

TEST_F(ConsoleReport, AFailedWriteEndsWithTheIoErrorLine) {
    const std::string warning = "warning: `--logfile` is deprecated";
    const std::string bad_log = "/nonexistent/dir/log";
    // /dev/full can be opened but refuses each write as if the disk were full, while ">&-" starts
    // the suite with standard output closed. The log path lies in a directory that does not exist;
    // there standard output works, so the warning gets through before the error.
    const Unwritable cases[] = {
        {{}, ">/dev/full", ""},
        {{"--list"}, ">/dev/full", ""},
        {{"-q", "--test-threads", "1"}, ">/dev/full", ""},
        {{"-Z", "unstable-options", "--format", "json"}, ">/dev/full", ""},
        {{"-Z", "unstable-options", "--format", "junit"}, ">/dev/full", ""},
        {{}, ">&-", ""},
        {{"--list"}, ">&-", ""},
        {{"--logfile", bad_log}, "", warning},
        {{"--logfile", bad_log, "--list"}, "", warning},
    };
    for (const Unwritable& c : cases) {
        // Bash takes the first word after the script as $0 and the rest as "$@", so the suite's
        // path and arguments need no quoting of their own. With exec the suite replaces the shell,
        // and the status seen is its own.
        std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" " + std::string(c.redirection),
                                              SUITE_PATH};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Result result =
            run("bash", arguments,
                with_root({{"GOLDEN_BOOTSTRAP", "1"}, {"TMPDIR", homes().string()}}));
        EXPECT_EQ(result.status, 101);
        EXPECT_EQ(result.out, c.out);
        // The text speaks of listing tests, but runs that fail to write report the same line.
        const std::string prefix = "error: io error when listing tests: ";
        EXPECT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
        // The 1 allows for the final newline, so at least one character must follow the prefix.
        EXPECT_GT(result.err.size(), prefix.size() + 1) << "the error is described";
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
    }
}

}  // namespace
}  // namespace e2e
