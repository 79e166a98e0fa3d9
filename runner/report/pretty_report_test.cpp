/*
 * Checks PrettyReport by the exact text it hands to a sink. Whole runs go through drive_run and
 * are compared with a string or a testdata file; single events are called directly where one line,
 * or its split into writes, is what matters. The shared helpers keep colour off, so tests about
 * colour build their own report and spell out the escape codes from the named constants.
 */
#include "runner/report/pretty_report.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "runner/report/report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using namespace report_test;

// Feeds the results to an uncoloured report without time limits and returns all it wrote. The
// state is taken by value, so a caller can preset fields such as filtered_out and its own copy
// stays as it was.
std::string run_pretty(const std::vector<CaseResult>& results, bool parallel,
                       RunState state = fresh_state(),
                       std::optional<std::uint64_t> shuffle_seed = std::nullopt) {
    StringSink sink;
    PrettyReport report(sink, parallel, false, std::nullopt);
    drive_run(report, state, results, parallel, shuffle_seed);
    return sink.text();
}

TEST(PrettyReportTest, AllNinePassInEitherStyle) {
    EXPECT_EQ(run_pretty(nine_results(), false), testdata("pretty_nine_passed.txt"));
    // Both styles share one expected file: they cut the case line into different writes, but
    // StringSink joins them to the same text.
    EXPECT_EQ(run_pretty(nine_results(), true), testdata("pretty_nine_passed.txt"));
}

TEST(PrettyReportTest, SerialRunWithOneFailureShowsItsOutputAndName) {
    // run_finish prints the section only when the failed counter is non-zero and the failure list
    // has an entry, so the expected text depends on both being kept up while the results are fed.
    EXPECT_EQ(run_pretty(nine_results("gamma", std::string(gamma_failure_output)), false),
              testdata("pretty_serial_one_failure.txt"));
}

TEST(PrettyReportTest, ParallelRunWritesCaseLinesInCompletionOrder) {
    // The names are not in alphabetical order, which shows that the report does no sorting of case
    // lines: they appear as the results arrive.
    std::vector<CaseResult> results = {
        result_for("kappa", ResultKind::ok),
        result_for("gamma", ResultKind::failed, std::string(gamma_failure_output)),
        result_for("beta", ResultKind::ok),
    };
    EXPECT_EQ(run_pretty(results, true), testdata("pretty_parallel_completion_order.txt"));
}

TEST(PrettyReportTest, SerialStyleSplitsTheCaseLineAndParallelStyleWritesItWhole) {
    const CaseResult result = result_for("gamma", ResultKind::ok);
    RunState state = fresh_state();

    // A sink that keeps its writes apart is needed here, since the joined text is the same in both
    // styles.
    RecordingSink serial_sink;
    PrettyReport serial(serial_sink, false, false, std::nullopt);
    serial.case_start(result.entry);
    // No newline yet: the line stays open until case_result adds the word.
    EXPECT_EQ(serial_sink.writes, std::vector<std::string>{"test gamma ... "});
    serial.case_result(result, state);
    EXPECT_EQ(serial_sink.writes, (std::vector<std::string>{"test gamma ... ", "ok\n"}));

    RecordingSink parallel_sink;
    PrettyReport parallel(parallel_sink, true, false, std::nullopt);
    parallel.case_start(result.entry);
    // Nothing may go out at the start in this style, because another case's result could arrive
    // before this one's and land on the open line.
    EXPECT_TRUE(parallel_sink.writes.empty());
    parallel.case_result(result, state);
    EXPECT_EQ(parallel_sink.writes, std::vector<std::string>{"test gamma ... ok\n"});
}

TEST(PrettyReportTest, HeaderAndSummaryFollowTheSelection) {
    RunState filtered = fresh_state();
    // The 8 shows in the summary alone. The header counts the cases that run, so "running 1 test"
    // stands beside "8 filtered out".
    filtered.filtered_out = 8;
    EXPECT_EQ(run_pretty({result_for("gamma", ResultKind::ok)}, false, filtered),
              "\nrunning 1 test\n"
              "test gamma ... ok\n"
              "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 8 filtered out; "
              "finished in 2.41s\n\n");

    RunState nothing = fresh_state();
    nothing.filtered_out = 9;
    // 1'234'567 ns is about 0.0012 s, which the summary's two decimals show as 0.00s.
    nothing.run_duration = 1'234'567ns;
    EXPECT_EQ(run_pretty({}, false, nothing),
              "\nrunning 0 tests\n"
              "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; "
              "finished in 0.00s\n\n");

    // The seed reaches the report only as an argument of run_start, so the header is the one place
    // where it can show.
    EXPECT_EQ(run_pretty(nine_results(), false, fresh_state(), 42),
              testdata("pretty_shuffle_seed.txt"));
}

TEST(PrettyReportTest, ShowOutputListsSuccessesEvenWithoutOutput) {
    // With show_output on, run_finish writes the successes section without asking whether a pass
    // printed anything, so nine silent passes still get one.
    EXPECT_EQ(run_pretty(nine_results(), false, fresh_state(true)),
              testdata("pretty_show_output_nine_passed.txt"));
}

TEST(PrettyReportTest, ShowOutputPutsSuccessesBeforeFailures) {
    const std::vector<CaseResult> results = {
        result_for("delta", ResultKind::ok, "listed\n"),
        result_for("gamma", ResultKind::failed, "\nboom\n"),
    };
    // The order of the sections is fixed in run_finish, which writes the passes before it looks at
    // the failures.
    EXPECT_EQ(run_pretty(results, true, fresh_state(true)),
              testdata("pretty_show_output_with_failure.txt"));
}

TEST(PrettyReportTest, TwoFailuresShowBlocksInHandlingOrderAndNamesSorted) {
    // kappa is handled before beta, so the two orders differ: the output blocks go kappa, beta and
    // the list of names beta, kappa. Results that came in sorted could not tell the two apart.
    const std::vector<CaseResult> results = {
        result_for("kappa", ResultKind::failed,
                   "\nthread 'kappa' (11) panicked at tests/sample_cases.cpp:300:5:\nfirst\n"
                   "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a "
                   "backtrace\n"),
        result_for("beta", ResultKind::failed,
                   "\nthread 'beta' (12) panicked at tests/sample_cases.cpp:200:5:\nsecond\n"),
    };
    EXPECT_EQ(run_pretty(results, true), testdata("pretty_two_failures.txt"));
}

TEST(PrettyReportTest, FailureWithMessageShowsItsNoteInTheBlock) {
    CaseResult result = result_for("gamma", ResultKind::failed_with_message);
    // The note is a field of its own beside the output, so the failure block has to pick it up
    // separately; the case line says just FAILED.
    result.message = "panicked after reporting success";
    EXPECT_EQ(run_pretty({result}, false), testdata("pretty_failure_with_message.txt"));
}

TEST(PrettyReportTest, TimeLimitExceededHasItsOwnSection) {
    TimeLimits limits;
    // PrettyReport does not read this flag. The section follows from the result's kind, which is
    // given below as time_limit_exceeded.
    limits.enforce = true;
    StringSink sink;
    PrettyReport report(sink, false, false, limits);
    RunState state = fresh_state();
    // As the report has limits, both case lines also carry a duration, <0.100s> and <1.200s>,
    // without colour.
    const std::vector<CaseResult> results = {
        result_for("beta", ResultKind::ok, "", 100ms),
        result_for("gamma", ResultKind::time_limit_exceeded, "", 1200ms),
    };
    drive_run(report, state, results, false);
    EXPECT_EQ(sink.text(), testdata("pretty_time_limit_exceeded.txt"));
}

TEST(PrettyReportTest, IgnoredCasesAreCountedAndShowTheirMessage) {
    CaseResult plain = result_for("beta", ResultKind::ignored);
    CaseResult explained = result_for("gamma", ResultKind::ignored);
    explained.entry.ignore_message = "needs a network";
    StringSink sink;
    PrettyReport report(sink, false, true, std::nullopt);
    RunState state = fresh_state();
    drive_run(report, state, {plain, explained}, false);
    // The message sits inside the colour codes, because result_word paints the joined text
    // "ignored, needs a network" as one. Ignored cases do not count as failed, so the summary word
    // stays a green ok.
    EXPECT_EQ(sink.text(), "\nrunning 2 tests\n"
                           "test beta ... " + std::string(yellow) + "ignored" +
                               std::string(reset) + "\n" +
                               "test gamma ... " + std::string(yellow) +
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
    // The benchmark row has the same text twice, since "bench" is returned unpainted. The ignored
    // kind is left to the test above, as its word also depends on the entry's message.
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
            // The parallel style gives the whole line from case_result alone, so no case_start is
            // needed.
            PrettyReport report(sink, true, colour, std::nullopt);
            report.case_result(result_for("gamma", c.kind), fresh_state());
            EXPECT_EQ(sink.text(), "test gamma ... " + (colour ? c.coloured : c.plain) + "\n");
        }
    }
}

TEST(PrettyReportTest, SummaryWordIsColouredByTheFailedCounter) {
    RunState failed = fresh_state();
    // Only the counter is set and the failure lists stay empty, so the output is the summary
    // without a section before it, and its word must come from the counter.
    failed.failed = 1;
    StringSink sink;
    PrettyReport report(sink, false, true, std::nullopt);
    report.run_finish(failed);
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
    // The rows lie on both sides of each bound: 300 ms is plain, exactly 500 ms is already yellow
    // and exactly 1000 ms already red. Without colour the text stays and just the codes go;
    // without a duration the suffix is missing, its leading space included.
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
        report.case_result(result_for("gamma", ResultKind::ok, "", c.duration), fresh_state());
        // The word closes its own colour before the suffix opens another, so the two are built
        // separately.
        const std::string word = c.colour ? std::string(green) + "ok" + x : "ok";
        // A mismatch names its row by the nanosecond count, with -1 for the row that has no
        // duration.
        EXPECT_EQ(sink.text(), "test gamma ... " + word + c.suffix + "\n")
            << (c.duration ? c.duration->count() : -1);
    }
}

TEST(PrettyReportTest, UnitKindUsesItsOwnLimitsAndUntimedRunsShowNoDuration) {
    CaseResult unit = result_for("unit_case", ResultKind::ok, "", 70ms);
    // 70 ms is yellow for this kind, while 300 ms was plain in the table above, so the threshold
    // must have been chosen by the entry's kind.
    unit.entry.kind = EntryKind::unit_test;
    StringSink timed_sink;
    PrettyReport timed(timed_sink, true, true, TimeLimits{});
    timed.case_result(unit, fresh_state());
    EXPECT_EQ(timed_sink.text(), "test unit_case ... " + std::string(green) + "ok" +
                                     std::string(reset) + std::string(yellow) + " <0.070s>" +
                                     std::string(reset) + "\n");

    StringSink untimed_sink;
    // The result still carries its 70 ms; the missing limits are what hide it.
    PrettyReport untimed(untimed_sink, true, true, std::nullopt);
    untimed.case_result(unit, fresh_state());
    EXPECT_EQ(untimed_sink.text(),
              "test unit_case ... " + std::string(green) + "ok" + std::string(reset) + "\n");
}

TEST(PrettyReportTest, TimeoutNoticeIsALineOfItsOwn) {
    StringSink sink;
    PrettyReport report(sink, true, true, std::nullopt);
    report.case_timeout(sample_entry("beta"));
    EXPECT_EQ(sink.text(), "test beta has been running for over 60 seconds\n");
}

// Lists the names through an uncoloured report. The counts are handed on as given and not taken
// from the names, so a test can pair no names with three benchmarks.
std::string list_pretty(const std::vector<std::string_view>& names, ListingCounts counts) {
    StringSink sink;
    PrettyReport report(sink, false, false, std::nullopt);
    report.discovery_start();
    for (std::string_view name : names) report.case_discovered(sample_entry(name), "test");
    report.discovery_finish(counts);
    return sink.text();
}

TEST(PrettyReportTest, ListingNamesEveryEntryThenTheCounts) {
    EXPECT_EQ(list_pretty({sample_names.begin(), sample_names.end()}, {9, 0, 0}),
              testdata("pretty_listing_nine.txt"));
    EXPECT_EQ(list_pretty({}, {0, 0, 0}), "0 tests, 0 benchmarks\n");
    // The third count, ignored, is 1 here and must leave no trace: the pretty listing prints tests
    // and benchmarks only.
    EXPECT_EQ(list_pretty({"gamma"}, {1, 0, 1}), "gamma: test\n\n1 test, 0 benchmarks\n");
    // A single benchmark is enough for the blank line, even with no tests.
    EXPECT_EQ(list_pretty({}, {0, 1, 0}), "\n0 tests, 1 benchmark\n");
    EXPECT_EQ(list_pretty({}, {2, 3, 0}), "\n2 tests, 3 benchmarks\n");
}

TEST(PrettyReportTest, FailedWritesRaiseOutputError) {
    FailingSink sink;
    // The style has to be serial: in the parallel one case_start writes nothing and so could not
    // raise.
    PrettyReport report(sink, false, true, TimeLimits{});
    const CaseResult result = result_for("gamma", ResultKind::ok, "", 1ms);
    const RunState state = fresh_state();
    // Each operation writes something even at its smallest: run_finish its summary,
    // discovery_finish its zero counts. discovery_start is left out because PrettyReport does not
    // override it and it writes nothing.
    const std::function<void()> operations[] = {
        [&] { report.run_start(9, std::nullopt); },
        [&] { report.case_start(result.entry); },
        [&] { report.case_timeout(result.entry); },
        [&] { report.case_result(result, state); },
        [&] { report.run_finish(state); },
        [&] { report.case_discovered(result.entry, "test"); },
        [&] { report.discovery_finish({}); },
    };
    // One report can serve them all, as it holds no state that a failed write could leave half
    // changed.
    for (const auto& operation : operations) EXPECT_THROW(operation(), OutputError);
}

}  // namespace
}  // namespace runner
