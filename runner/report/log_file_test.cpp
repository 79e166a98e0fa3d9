/*
 * Runs the log report against real files and compares their full content, so an extra line from
 * any other event would fail the test. The report lives in an inner scope that ends before the
 * final read. A separate test covers a path that cannot be opened.
 */
#include "runner/report/log_file.hpp"

#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "runner/report/report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using report_test::read_file;
using report_test::result_for;
using report_test::sample_entry;

using LogFileReportTest = report_test::LogPathTest;

TEST_F(LogFileReportTest, WritesOneLinePerResultAndNothingElseOfTheRun) {
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the report opens the file.
    std::ofstream(path_) << "left over from an earlier run\n";
    CaseResult plain_ignore = result_for("beta", ResultKind::ignored);
    CaseResult explained_ignore = result_for("beta::gamma", ResultKind::ignored);
    explained_ignore.entry.ignore_message = "needs a network";
    CaseResult noted = result_for("delta", ResultKind::failed_with_message, "printed\n");
    noted.message = "the case did not fail as expected";
    {
        LogFileReport report(path_.string());
        // The old line is gone before any event arrives, because the constructor already empties
        // the file.
        EXPECT_EQ(read_file(path_), "");
        RunState state = report_test::fresh_state(true);
        report_test::drive_run(
            report, state,
            {result_for("alpha", ResultKind::ok, "printed\n"),
             result_for("gamma", ResultKind::failed, "boom\n"), plain_ignore, explained_ignore,
             noted, result_for("kappa", ResultKind::benchmark, "", 2s),
             result_for("slow_case", ResultKind::time_limit_exceeded, "", 1200ms),
             result_for("zeta", ResultKind::ok, "", 1ms)},
            true, 42);
        // A timeout notice adds no line; slow_case appears once, through its result.
        report.case_timeout(sample_entry("slow_case"));
    }
    // Ignored and failed cases put their message before the name, and captured output such as
    // "boom\n" is absent. Times have three decimals: 1ms becomes 0.001s.
    EXPECT_EQ(read_file(path_),
              "ok alpha\n"
              "failed gamma\n"
              "ignored beta\n"
              "ignored: needs a network beta::gamma\n"
              "failed: the case did not fail as expected delta\n"
              "bench kappa <2.000s>\n"
              "failed (time limit exceeded) slow_case <1.200s>\n"
              "ok zeta <0.001s>\n");
}

TEST_F(LogFileReportTest, WritesOneLinePerListedEntryAndNoCounts) {
    {
        LogFileReport report(path_.string());
        report.discovery_start();
        report.case_discovered(sample_entry("alpha"), "test");
        report.case_discovered(sample_entry("zeta"), "benchmark");
        // The counts are given but must leave no trace in the file.
        report.discovery_finish({1, 1, 0});
    }
    EXPECT_EQ(read_file(path_), "test alpha\nbenchmark zeta\n");
}

// Uses TEST under another suite name, since GoogleTest does not allow TEST and TEST_F in one
// suite. Catching by hand gives access to the error text, which EXPECT_THROW would not check.
TEST(LogFileReport, PathThatCannotBeCreatedRaisesOutputError) {
    try {
        LogFileReport report("/nonexistent-directory/run.log");
        ADD_FAILURE() << "the log file was created";
    } catch (const OutputError& error) {
        EXPECT_STREQ(error.what(), "No such file or directory (os error 2)");
    }
}

}  // namespace
}  // namespace runner
