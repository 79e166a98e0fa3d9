#include "runner/report/terse_report.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "runner/report/console_report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using namespace console_test;

std::string run_terse(const std::vector<CaseResult>& results, bool parallel,
                      RunState state = fresh_state(), bool colour = false) {
    StringSink sink;
    TerseReport report(sink, parallel, colour);
    drive_run(report, state, results, parallel);
    return sink.text();
}

// The terse text does not depend on the style, so every run is checked in both.
class TerseReportStyleTest : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Styles, TerseReportStyleTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "parallel" : "serial"; });

TEST_P(TerseReportStyleTest, AllNinePassOnOneLineOfMarkers) {
    EXPECT_EQ(run_terse(nine_results(), GetParam()),
              "\nrunning 9 tests\n"
              ".........\n"
              "test result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.41s\n\n");
}

TEST_P(TerseReportStyleTest, SixthResultFailingBreaksTheMarkerLine) {
    EXPECT_EQ(run_terse(nine_results("golden_setup", std::string(setup_failure_output)), GetParam()),
              "\n"
              "running 9 tests\n"
              "..... 5/9\n"
              "golden_setup --- FAILED\n"
              "...\n"
              "failures:\n"
              "\n"
              "---- golden_setup stdout ----\n" +
                  std::string(setup_failure_output) +
                  "\n"
                  "\n"
                  "failures:\n"
                  "    golden_setup\n"
                  "\n"
                  "test result: FAILED. 8 passed; 1 failed; 0 ignored; 0 measured; 0 filtered "
                  "out; finished in 2.41s\n\n");
}

TEST_P(TerseReportStyleTest, FailureAtTheStartOfALineHasNoProgressLine) {
    const std::vector<CaseResult> results = {
        result_for("golden_deliver", ResultKind::failed),
        result_for("golden_setup", ResultKind::failed),
        result_for("golden_stop_all", ResultKind::ok),
        result_for("golden_unknown_cmd", ResultKind::failed),
    };
    EXPECT_EQ(run_terse(results, GetParam()),
              "\nrunning 4 tests\n"
              "golden_deliver --- FAILED\n"
              "golden_setup --- FAILED\n"
              ". 3/4\n"
              "golden_unknown_cmd --- FAILED\n"
              "\nfailures:\n"
              "\nfailures:\n"
              "    golden_deliver\n"
              "    golden_setup\n"
              "    golden_unknown_cmd\n"
              "\ntest result: FAILED. 1 passed; 3 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.41s\n\n");
}

TEST_P(TerseReportStyleTest, TimeFailuresAreNotListedAndShowNoDuration) {
    const std::vector<CaseResult> results = {
        result_for("golden_deliver", ResultKind::ok, "", 100ms),
        result_for("golden_setup", ResultKind::time_limit_exceeded, "", 1200ms),
    };
    EXPECT_EQ(run_terse(results, GetParam()),
              "\nrunning 2 tests\n"
              ". 1/2\n"
              "golden_setup --- FAILED\n"
              "\nfailures:\n"
              "\nfailures:\n"
              "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.41s\n\n");
}

TEST_P(TerseReportStyleTest, ShowOutputListsSuccesses) {
    const std::vector<CaseResult> results = {
        result_for("golden_setup", ResultKind::ok, "made home\n"),
        result_for("golden_deliver", ResultKind::ok),
    };
    EXPECT_EQ(run_terse(results, GetParam(), fresh_state(true)),
              "\nrunning 2 tests\n"
              "..\n"
              "successes:\n"
              "\n---- golden_setup stdout ----\nmade home\n\n"
              "\nsuccesses:\n"
              "    golden_deliver\n"
              "    golden_setup\n"
              "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.41s\n\n");
}

TEST_P(TerseReportStyleTest, NothingSelected) {
    RunState state = fresh_state();
    state.filtered_out = 9;
    EXPECT_EQ(run_terse({}, GetParam(), state),
              "\nrunning 0 tests\n"
              "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; "
              "finished in 2.41s\n\n");
}

TEST(TerseReportTest, MarkersAndFailureWordAreColouredWhenColourIsOn) {
    CaseResult ignored = result_for("golden_deliver", ResultKind::ignored);
    ignored.entry.ignore_message = "not today";
    const std::vector<CaseResult> results = {
        result_for("golden_cleanup_session_empty", ResultKind::ok),
        ignored,
        result_for("golden_setup", ResultKind::failed),
    };
    const std::string g(green), y(yellow), r(red), x(reset);
    EXPECT_EQ(run_terse(results, true, fresh_state(), true),
              "\nrunning 3 tests\n" + g + "." + x + y + "i" + x + " 2/3\n" +
                  "golden_setup --- " + r + "FAILED" + x + "\n" +
                  "\nfailures:\n\nfailures:\n    golden_setup\n" +
                  "\ntest result: " + r + "FAILED" + x +
                  ". 1 passed; 1 failed; 1 ignored; 0 measured; 0 filtered out; "
                  "finished in 2.41s\n\n");
}

TEST(TerseReportTest, TimeoutNoticeFollowsTheMarkersWithoutResettingTheColumn) {
    StringSink sink;
    TerseReport report(sink, true, false);
    RunState state = fresh_state();
    report.run_start(4, std::nullopt);
    for (std::string_view name : {"golden_deliver", "golden_setup", "golden_stop_all", "golden_list_empty"}) {
        report.case_start(golden_entry(name));
    }
    report.case_result(result_for("golden_deliver", ResultKind::ok), state);
    report.case_timeout(golden_entry("golden_list_empty"));
    report.case_result(result_for("golden_setup", ResultKind::ok), state);
    report.case_result(result_for("golden_stop_all", ResultKind::ok), state);
    report.case_result(result_for("golden_list_empty", ResultKind::failed), state);
    EXPECT_EQ(sink.text(),
              "\nrunning 4 tests\n"
              ".test golden_list_empty has been running for over 60 seconds\n"
              ".. 3/4\n"
              "golden_list_empty --- FAILED\n");
}

TEST(TerseReportTest, ListingWritesOneLinePerEntryAndNoCounts) {
    StringSink sink;
    TerseReport report(sink, false, false);
    report.discovery_start();
    report.case_discovered(golden_entry("golden_deliver"), "test");
    report.case_discovered(golden_entry("golden_setup"), "test");
    report.discovery_finish({2, 0, 0});
    EXPECT_EQ(sink.text(), "golden_deliver: test\ngolden_setup: test\n");
}

TEST(TerseReportTest, FailedWritesRaiseOutputError) {
    FailingSink sink;
    TerseReport report(sink, false, true);
    const RegistryEntry entry = golden_entry("golden_setup");
    RunState failed = fresh_state();
    failed.failed = 1;
    const std::function<void()> operations[] = {
        [&] { report.run_start(9, std::nullopt); },
        [&] { report.case_timeout(entry); },
        [&] { report.case_result(result_for("golden_setup", ResultKind::ok), failed); },
        [&] { report.case_result(result_for("golden_setup", ResultKind::failed), failed); },
        [&] { report.run_finish(failed); },
        [&] { report.case_discovered(entry, "test"); },
    };
    for (const auto& operation : operations) EXPECT_THROW(operation(), OutputError);
}

}  // namespace
}  // namespace runner
