/*
 * Runs the terse report into a string and compares the whole text, with longer expectations read
 * from testdata. The parameterised tests run once with cases started one by one and once with all
 * started up front, and expect the same text from both. Some of the other tests call report
 * operations directly, to place a timeout notice between results, list entries or make writes
 * fail.
 */
#include "runner/report/terse_report.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "runner/report/report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using namespace report_test;

// The state is taken by value, so results recorded during the run do not reach the caller's copy.
std::string run_terse(const std::vector<CaseResult>& results, bool parallel,
                      RunState state = fresh_state(), bool colour = false) {
    StringSink sink;
    TerseReport report(sink, colour);
    drive_run(report, state, results, parallel);
    return sink.text();
}

// The terse text does not depend on the style, so every run is checked in both.
class TerseReportStyleTest : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Styles, TerseReportStyleTest, testing::Values(false, true),
                         [](const auto& style) { return style.param ? "parallel" : "serial"; });

TEST_P(TerseReportStyleTest, AllNinePassOnOneLineOfMarkers) {
    EXPECT_EQ(run_terse(nine_results(), GetParam()),
              "\nrunning 9 tests\n"
              ".........\n"
              "test result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.41s\n\n");
}

// gamma is sixth, so five markers stand on the line when it fails and the progress line reads 5/9.
TEST_P(TerseReportStyleTest, SixthResultFailingBreaksTheMarkerLine) {
    EXPECT_EQ(run_terse(nine_results("gamma", std::string(gamma_failure_output)), GetParam()),
              testdata("terse_one_failure.txt"));
}

// beta and gamma fail with no marker before them. kappa then writes one as the third result, so
// zeta's failure is preceded by 3/4.
TEST_P(TerseReportStyleTest, FailureAtTheStartOfALineHasNoProgressLine) {
    const std::vector<CaseResult> results = {
        result_for("beta", ResultKind::failed),
        result_for("gamma", ResultKind::failed),
        result_for("kappa", ResultKind::ok),
        result_for("zeta", ResultKind::failed),
    };
    EXPECT_EQ(run_terse(results, GetParam()), testdata("terse_failures_at_line_start.txt"));
}

// A time failure raises the failed count but is recorded in its own list, so the failures heading
// appears with no name under it.
TEST_P(TerseReportStyleTest, TimeFailuresAreNotListedAndShowNoDuration) {
    const std::vector<CaseResult> results = {
        result_for("beta", ResultKind::ok, "", 100ms),
        result_for("gamma", ResultKind::time_limit_exceeded, "", 1200ms),
    };
    EXPECT_EQ(run_terse(results, GetParam()), testdata("terse_time_failure.txt"));
}

// With show_output the report asks for passing outputs to be kept, so gamma's text is still there
// when the run finishes.
TEST_P(TerseReportStyleTest, ShowOutputListsSuccesses) {
    const std::vector<CaseResult> results = {
        result_for("gamma", ResultKind::ok, "made home\n"),
        result_for("beta", ResultKind::ok),
    };
    EXPECT_EQ(run_terse(results, GetParam(), fresh_state(true)),
              testdata("terse_show_output.txt"));
}

TEST_P(TerseReportStyleTest, NothingSelected) {
    RunState state = fresh_state();
    // Nothing in the run sets this count, so it has to be in the state beforehand.
    state.filtered_out = 9;
    EXPECT_EQ(run_terse({}, GetParam(), state),
              "\nrunning 0 tests\n"
              "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; "
              "finished in 2.41s\n\n");
}

// Two markers precede the failure, hence 2/3. The ignore message is set but must not appear in the
// text.
TEST(TerseReportTest, MarkersAndFailureWordAreColouredWhenColourIsOn) {
    CaseResult ignored = result_for("beta", ResultKind::ignored);
    ignored.entry.ignore_message = "not today";
    const std::vector<CaseResult> results = {
        result_for("alpha", ResultKind::ok),
        ignored,
        result_for("gamma", ResultKind::failed),
    };
    const std::string g(green), y(yellow), r(red), x(reset);
    EXPECT_EQ(run_terse(results, true, fresh_state(), true),
              "\nrunning 3 tests\n" + g + "." + x + y + "i" + x + " 2/3\n" +
                  "gamma --- " + r + "FAILED" + x + "\n" +
                  "\nfailures:\n\nfailures:\n    gamma\n" +
                  "\ntest result: " + r + "FAILED" + x +
                  ". 1 passed; 1 failed; 1 ignored; 0 measured; 0 filtered out; "
                  "finished in 2.41s\n\n");
}

// The notice touches neither counter. One marker comes before it and two after, so delta's failure
// still reports 3/4 although only two markers stand on the line it closes.
TEST(TerseReportTest, TimeoutNoticeFollowsTheMarkersWithoutResettingTheColumn) {
    StringSink sink;
    TerseReport report(sink, false);
    RunState state = fresh_state();
    report.run_start(4, std::nullopt);
    for (std::string_view name : {"beta", "gamma", "kappa", "delta"}) {
        report.case_start(sample_entry(name));
    }
    // These calls skip record, because case_result does not read the state it is given.
    report.case_result(result_for("beta", ResultKind::ok), state);
    report.case_timeout(sample_entry("delta"));
    report.case_result(result_for("gamma", ResultKind::ok), state);
    report.case_result(result_for("kappa", ResultKind::ok), state);
    report.case_result(result_for("delta", ResultKind::failed), state);
    EXPECT_EQ(sink.text(),
              "\nrunning 4 tests\n"
              ".test delta has been running for over 60 seconds\n"
              ".. 3/4\n"
              "delta --- FAILED\n");
}

TEST(TerseReportTest, ListingWritesOneLinePerEntryAndNoCounts) {
    StringSink sink;
    TerseReport report(sink, false);
    // The expected text holds only the two entry lines, so the calls that open and close the
    // listing must write nothing.
    report.discovery_start();
    report.case_discovered(sample_entry("beta"), "test");
    report.case_discovered(sample_entry("gamma"), "test");
    report.discovery_finish({2, 0, 0});
    EXPECT_EQ(sink.text(), "beta: test\ngamma: test\n");
}

TEST(TerseReportTest, FailedWritesRaiseOutputError) {
    FailingSink sink;
    TerseReport report(sink, true);
    const RegistryEntry entry = sample_entry("gamma");
    RunState failed = fresh_state();
    failed.failed = 1;
    // The operations share one report. write_marker writes before it counts, so its throw leaves
    // both counters at zero and the failure after it still starts at column 0.
    const std::function<void()> operations[] = {
        [&] { report.run_start(9, std::nullopt); },
        [&] { report.case_timeout(entry); },
        [&] { report.case_result(result_for("gamma", ResultKind::ok), failed); },
        [&] { report.case_result(result_for("gamma", ResultKind::failed), failed); },
        [&] { report.run_finish(failed); },
        [&] { report.case_discovered(entry, "test"); },
    };
    for (const auto& operation : operations) EXPECT_THROW(operation(), OutputError);
}

}  // namespace
}  // namespace runner
