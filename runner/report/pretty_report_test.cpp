#include "runner/report/pretty_report.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "runner/report/console_report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using namespace console_test;

constexpr std::string_view nine_passed_lines =
    "test golden_cleanup_session_empty ... ok\n"
    "test golden_deliver ... ok\n"
    "test golden_deliver_no_target ... ok\n"
    "test golden_list_empty ... ok\n"
    "test golden_session_resume_empty ... ok\n"
    "test golden_setup ... ok\n"
    "test golden_stop_all ... ok\n"
    "test golden_stop_nonexistent ... ok\n"
    "test golden_unknown_cmd ... ok\n";

std::string run_pretty(const std::vector<CaseResult>& results, bool parallel,
                       RunState state = fresh_state(),
                       std::optional<std::uint64_t> shuffle_seed = std::nullopt) {
    StringSink sink;
    PrettyReport report(sink, parallel, false, std::nullopt);
    drive_run(report, state, results, parallel, shuffle_seed);
    return sink.text();
}

TEST(PrettyReportTest, AllNinePassInEitherStyle) {
    const std::string expected =
        "\nrunning 9 tests\n" + std::string(nine_passed_lines) +
        "\ntest result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
        "finished in 2.41s\n\n";
    EXPECT_EQ(run_pretty(nine_results(), false), expected);
    EXPECT_EQ(run_pretty(nine_results(), true), expected);
}

TEST(PrettyReportTest, SerialRunWithOneFailureShowsItsOutputAndName) {
    EXPECT_EQ(run_pretty(nine_results("golden_setup", std::string(setup_failure_output)), false),
              "\n"
              "running 9 tests\n"
              "test golden_cleanup_session_empty ... ok\n"
              "test golden_deliver ... ok\n"
              "test golden_deliver_no_target ... ok\n"
              "test golden_list_empty ... ok\n"
              "test golden_session_resume_empty ... ok\n"
              "test golden_setup ... FAILED\n"
              "test golden_stop_all ... ok\n"
              "test golden_stop_nonexistent ... ok\n"
              "test golden_unknown_cmd ... ok\n"
              "\n"
              "failures:\n"
              "\n"
              "---- golden_setup stdout ----\n"
              "\n"
              "thread 'golden_setup' (4242) panicked at tests/golden_vask.cpp:120:5:\n"
              "assertion `left == right` failed: exit code mismatch for setup\n"
              "  left: 1\n"
              " right: 0\n"
              "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n"
              "\n"
              "\n"
              "failures:\n"
              "    golden_setup\n"
              "\n"
              "test result: FAILED. 8 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.41s\n"
              "\n");
}

TEST(PrettyReportTest, ParallelRunWritesCaseLinesInCompletionOrder) {
    std::vector<CaseResult> results = {
        result_for("golden_stop_all", ResultKind::ok),
        result_for("golden_setup", ResultKind::failed, std::string(setup_failure_output)),
        result_for("golden_deliver", ResultKind::ok),
    };
    EXPECT_EQ(run_pretty(results, true),
              "\n"
              "running 3 tests\n"
              "test golden_stop_all ... ok\n"
              "test golden_setup ... FAILED\n"
              "test golden_deliver ... ok\n"
              "\n"
              "failures:\n"
              "\n"
              "---- golden_setup stdout ----\n" +
                  std::string(setup_failure_output) +
                  "\n"
                  "\n"
                  "failures:\n"
                  "    golden_setup\n"
                  "\n"
                  "test result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 0 filtered "
                  "out; finished in 2.41s\n"
                  "\n");
}

TEST(PrettyReportTest, SerialStyleSplitsTheCaseLineAndParallelStyleWritesItWhole) {
    const CaseResult result = result_for("golden_setup", ResultKind::ok);
    RunState state = fresh_state();

    RecordingSink serial_sink;
    PrettyReport serial(serial_sink, false, false, std::nullopt);
    serial.case_start(result.entry);
    EXPECT_EQ(serial_sink.pieces(), std::vector<std::string>{"test golden_setup ... "});
    serial.case_result(result, state);
    EXPECT_EQ(serial_sink.pieces(), (std::vector<std::string>{"test golden_setup ... ", "ok\n"}));

    RecordingSink parallel_sink;
    PrettyReport parallel(parallel_sink, true, false, std::nullopt);
    parallel.case_start(result.entry);
    EXPECT_TRUE(parallel_sink.pieces().empty());
    parallel.case_result(result, state);
    EXPECT_EQ(parallel_sink.pieces(), std::vector<std::string>{"test golden_setup ... ok\n"});
}

TEST(PrettyReportTest, HeaderAndSummaryFollowTheSelection) {
    RunState filtered = fresh_state();
    filtered.filtered_out = 8;
    EXPECT_EQ(run_pretty({result_for("golden_setup", ResultKind::ok)}, false, filtered),
              "\nrunning 1 test\n"
              "test golden_setup ... ok\n"
              "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 8 filtered out; "
              "finished in 2.41s\n\n");

    RunState nothing = fresh_state();
    nothing.filtered_out = 9;
    nothing.run_duration = 1'234'567ns;
    EXPECT_EQ(run_pretty({}, false, nothing),
              "\nrunning 0 tests\n"
              "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; "
              "finished in 0.00s\n\n");

    EXPECT_EQ(run_pretty(nine_results(), false, fresh_state(), 42),
              "\nrunning 9 tests (shuffle seed: 42)\n" + std::string(nine_passed_lines) +
                  "\ntest result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
                  "finished in 2.41s\n\n");
}

TEST(PrettyReportTest, ShowOutputListsSuccessesEvenWithoutOutput) {
    EXPECT_EQ(run_pretty(nine_results(), false, fresh_state(true)),
              "\nrunning 9 tests\n" + std::string(nine_passed_lines) +
                  "\n"
                  "successes:\n"
                  "\n"
                  "successes:\n"
                  "    golden_cleanup_session_empty\n"
                  "    golden_deliver\n"
                  "    golden_deliver_no_target\n"
                  "    golden_list_empty\n"
                  "    golden_session_resume_empty\n"
                  "    golden_setup\n"
                  "    golden_stop_all\n"
                  "    golden_stop_nonexistent\n"
                  "    golden_unknown_cmd\n"
                  "\n"
                  "test result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
                  "finished in 2.41s\n\n");
}

TEST(PrettyReportTest, ShowOutputPutsSuccessesBeforeFailures) {
    const std::vector<CaseResult> results = {
        result_for("golden_list_empty", ResultKind::ok, "listed\n"),
        result_for("golden_setup", ResultKind::failed, "\nboom\n"),
    };
    EXPECT_EQ(run_pretty(results, true, fresh_state(true)),
              "\nrunning 2 tests\n"
              "test golden_list_empty ... ok\n"
              "test golden_setup ... FAILED\n"
              "\nsuccesses:\n"
              "\n---- golden_list_empty stdout ----\nlisted\n\n"
              "\nsuccesses:\n"
              "    golden_list_empty\n"
              "\nfailures:\n"
              "\n---- golden_setup stdout ----\n\nboom\n\n"
              "\nfailures:\n"
              "    golden_setup\n"
              "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.41s\n\n");
}

TEST(PrettyReportTest, TwoFailuresShowBlocksInHandlingOrderAndNamesSorted) {
    const std::string first_notice =
        "\nthread 'golden_stop_all' (11) panicked at tests/golden_vask.cpp:300:5:\n"
        "first\n"
        "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";
    const std::string second_notice =
        "\nthread 'golden_deliver' (12) panicked at tests/golden_vask.cpp:200:5:\nsecond\n";
    const std::vector<CaseResult> results = {
        result_for("golden_stop_all", ResultKind::failed, first_notice),
        result_for("golden_deliver", ResultKind::failed, second_notice),
    };
    EXPECT_EQ(run_pretty(results, true),
              "\nrunning 2 tests\n"
              "test golden_stop_all ... FAILED\n"
              "test golden_deliver ... FAILED\n"
              "\nfailures:\n"
              "\n---- golden_stop_all stdout ----\n" +
                  first_notice +
                  "\n"
                  "---- golden_deliver stdout ----\n" +
                  second_notice +
                  "\n"
                  "\nfailures:\n"
                  "    golden_deliver\n"
                  "    golden_stop_all\n"
                  "\ntest result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 0 filtered "
                  "out; finished in 2.41s\n\n");
}

TEST(PrettyReportTest, FailureWithMessageShowsItsNoteInTheBlock) {
    CaseResult result = result_for("golden_setup", ResultKind::failed_with_message);
    result.message = "panicked after reporting success";
    EXPECT_EQ(run_pretty({result}, false),
              "\nrunning 1 test\n"
              "test golden_setup ... FAILED\n"
              "\nfailures:\n"
              "\n---- golden_setup stdout ----\nnote: panicked after reporting success\n"
              "\nfailures:\n"
              "    golden_setup\n"
              "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.41s\n\n");
}

TEST(PrettyReportTest, TimeLimitExceededHasItsOwnSection) {
    TimeLimits limits;
    limits.enforce = true;
    StringSink sink;
    PrettyReport report(sink, false, false, limits);
    RunState state = fresh_state();
    const std::vector<CaseResult> results = {
        result_for("golden_deliver", ResultKind::ok, "", 100ms),
        result_for("golden_setup", ResultKind::time_limit_exceeded, "", 1200ms),
    };
    EXPECT_FALSE(drive_run(report, state, results, false));
    EXPECT_EQ(sink.text(),
              "\nrunning 2 tests\n"
              "test golden_deliver ... ok <0.100s>\n"
              "test golden_setup ... FAILED (time limit exceeded) <1.200s>\n"
              "\nfailures (time limit exceeded):\n"
              "\nfailures (time limit exceeded):\n"
              "    golden_setup\n"
              "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 2.41s\n\n");
}

TEST(PrettyReportTest, IgnoredCasesAreCountedAndShowTheirMessage) {
    CaseResult plain = result_for("golden_deliver", ResultKind::ignored);
    CaseResult explained = result_for("golden_setup", ResultKind::ignored);
    explained.entry.ignore_message = "needs a network";
    StringSink sink;
    PrettyReport report(sink, false, true, std::nullopt);
    RunState state = fresh_state();
    EXPECT_TRUE(drive_run(report, state, {plain, explained}, false));
    EXPECT_EQ(sink.text(), "\nrunning 2 tests\n"
                           "test golden_deliver ... " + std::string(yellow) + "ignored" +
                               std::string(reset) + "\n" +
                               "test golden_setup ... " + std::string(yellow) +
                               "ignored, needs a network" + std::string(reset) + "\n" +
                               "\ntest result: " + std::string(green) + "ok" +
                               std::string(reset) +
                               ". 0 passed; 0 failed; 2 ignored; 0 measured; 0 filtered out; "
                               "finished in 2.41s\n\n");
}

TEST(PrettyReportTest, ResultWordsAreColouredWhenColourIsOn) {
    struct WordCase {
        ResultKind kind;
        std::string coloured;
        std::string plain;
    };
    const std::string r(red), g(green), x(reset);
    const WordCase cases[] = {
        {ResultKind::ok, g + "ok" + x, "ok"},
        {ResultKind::failed, r + "FAILED" + x, "FAILED"},
        {ResultKind::failed_with_message, r + "FAILED" + x, "FAILED"},
        {ResultKind::time_limit_exceeded, r + "FAILED (time limit exceeded)" + x,
         "FAILED (time limit exceeded)"},
        {ResultKind::benchmark, "bench", "bench"},
    };
    for (const WordCase& c : cases) {
        for (const bool colour : {true, false}) {
            StringSink sink;
            PrettyReport report(sink, true, colour, std::nullopt);
            report.case_result(result_for("golden_setup", c.kind), fresh_state());
            EXPECT_EQ(sink.text(), "test golden_setup ... " + (colour ? c.coloured : c.plain) + "\n");
        }
    }
}

TEST(PrettyReportTest, SummaryWordIsColouredByTheFailedCounter) {
    RunState failed = fresh_state();
    failed.failed = 1;
    StringSink sink;
    PrettyReport report(sink, false, true, std::nullopt);
    EXPECT_FALSE(report.run_finish(failed));
    EXPECT_EQ(sink.text(), "\ntest result: " + std::string(red) + "FAILED" + std::string(reset) +
                               ". 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
                               "finished in 2.41s\n\n");
}

TEST(PrettyReportTest, DurationSuffixIsColouredByTheLimitsOfTheEntrysKind) {
    struct SuffixCase {
        std::optional<std::chrono::nanoseconds> duration;
        bool colour;
        std::string suffix;
    };
    const std::string y(yellow), r(red), x(reset);
    const SuffixCase cases[] = {
        {300ms, true, " <0.300s>"},
        {500ms, true, y + " <0.500s>" + x},
        {700ms, true, y + " <0.700s>" + x},
        {1000ms, true, r + " <1.000s>" + x},
        {1200ms, true, r + " <1.200s>" + x},
        {700ms, false, " <0.700s>"},
        {1200ms, false, " <1.200s>"},
        {std::nullopt, true, ""},
    };
    for (const SuffixCase& c : cases) {
        StringSink sink;
        PrettyReport report(sink, true, c.colour, TimeLimits{});
        report.case_result(result_for("golden_setup", ResultKind::ok, "", c.duration), fresh_state());
        const std::string word = c.colour ? std::string(green) + "ok" + x : "ok";
        EXPECT_EQ(sink.text(), "test golden_setup ... " + word + c.suffix + "\n")
            << (c.duration ? c.duration->count() : -1);
    }
}

TEST(PrettyReportTest, UnitKindUsesItsOwnLimitsAndUntimedRunsShowNoDuration) {
    CaseResult unit = result_for("unit_case", ResultKind::ok, "", 70ms);
    unit.entry.kind = EntryKind::unit_test;
    StringSink timed_sink;
    PrettyReport timed(timed_sink, true, true, TimeLimits{});
    timed.case_result(unit, fresh_state());
    EXPECT_EQ(timed_sink.text(), "test unit_case ... " + std::string(green) + "ok" +
                                     std::string(reset) + std::string(yellow) + " <0.070s>" +
                                     std::string(reset) + "\n");

    StringSink untimed_sink;
    PrettyReport untimed(untimed_sink, true, true, std::nullopt);
    untimed.case_result(unit, fresh_state());
    EXPECT_EQ(untimed_sink.text(),
              "test unit_case ... " + std::string(green) + "ok" + std::string(reset) + "\n");
}

TEST(PrettyReportTest, TimeoutNoticeIsALineOfItsOwn) {
    StringSink sink;
    PrettyReport report(sink, true, true, std::nullopt);
    report.case_timeout(golden_entry("golden_deliver"));
    EXPECT_EQ(sink.text(), "test golden_deliver has been running for over 60 seconds\n");
}

std::string list_pretty(const std::vector<std::string_view>& names, ListingCounts counts) {
    StringSink sink;
    PrettyReport report(sink, false, false, std::nullopt);
    report.discovery_start();
    for (std::string_view name : names) report.case_discovered(golden_entry(name), "test");
    report.discovery_finish(counts);
    return sink.text();
}

TEST(PrettyReportTest, ListingNamesEveryEntryThenTheCounts) {
    EXPECT_EQ(list_pretty({golden_names.begin(), golden_names.end()}, {9, 0, 0}),
              "golden_cleanup_session_empty: test\n"
              "golden_deliver: test\n"
              "golden_deliver_no_target: test\n"
              "golden_list_empty: test\n"
              "golden_session_resume_empty: test\n"
              "golden_setup: test\n"
              "golden_stop_all: test\n"
              "golden_stop_nonexistent: test\n"
              "golden_unknown_cmd: test\n"
              "\n"
              "9 tests, 0 benchmarks\n");
    EXPECT_EQ(list_pretty({}, {0, 0, 0}), "0 tests, 0 benchmarks\n");
    EXPECT_EQ(list_pretty({"golden_setup"}, {1, 0, 1}), "golden_setup: test\n\n1 test, 0 benchmarks\n");
    EXPECT_EQ(list_pretty({}, {0, 1, 0}), "\n0 tests, 1 benchmark\n");
    EXPECT_EQ(list_pretty({}, {2, 3, 0}), "\n2 tests, 3 benchmarks\n");
}

TEST(PrettyReportTest, FailedWritesRaiseOutputError) {
    FailingSink sink;
    PrettyReport report(sink, false, true, TimeLimits{});
    const CaseResult result = result_for("golden_setup", ResultKind::ok, "", 1ms);
    const RunState state = fresh_state();
    const std::function<void()> operations[] = {
        [&] { report.run_start(9, std::nullopt); },
        [&] { report.case_start(result.entry); },
        [&] { report.case_timeout(result.entry); },
        [&] { report.case_result(result, state); },
        [&] { report.run_finish(state); },
        [&] { report.case_discovered(result.entry, "test"); },
        [&] { report.discovery_finish({}); },
    };
    for (const auto& operation : operations) EXPECT_THROW(operation(), OutputError);
}

}  // namespace
}  // namespace runner
