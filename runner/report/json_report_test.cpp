/*
 * Pins the exact bytes of the event stream. Most tests send calls to a report over a recording
 * sink and compare its list of writes, which checks the text and also that each event arrives as
 * one write. A table covers the result kinds with their optional fields, a whole run is compared
 * with a stored text, and a failing sink shows that write errors reach the caller.
 */
#include "runner/report/json_report.hpp"

#include <gtest/gtest.h>

#include "runner/report/report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using report_test::FailingSink;
using report_test::RecordingSink;

// All position fields are filled in, and the two columns differ, so swapped columns would show in
// the listing test. Tests that need another name or an ignore message change their own copy.
RegistryEntry positioned_entry() {
    RegistryEntry entry;
    entry.name = "gamma";
    entry.source_file = "tests/sample_cases.cpp";
    entry.start_line = 120;
    entry.start_column = 6;
    entry.end_line = 120;
    entry.end_column = 18;
    entry.kind = EntryKind::integration_test;
    return entry;
}

TEST(JsonReport, WritesRunStartCaseStartAndTimeoutAsOneLineEach) {
    RecordingSink sink;
    JsonReport report(sink, false);
    report.run_start(9, std::nullopt);
    // The seed is the largest 64-bit unsigned value, 2^64 - 1. It must come out digit for digit,
    // which a detour through a signed or floating-point type would spoil. The count of 0 shows
    // that an empty run is still announced.
    report.run_start(0, 18446744073709551615u);
    report.case_start(positioned_entry());
    report.case_timeout(positioned_entry());
    EXPECT_EQ(sink.writes, (std::vector<std::string>{
                               "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 9 }\n",
                               "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0, "
                               "\"shuffle_seed\": 18446744073709551615 }\n",
                               "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"gamma\" }\n",
                               "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"gamma\" }\n",
                           }));
}

TEST(JsonReport, WritesEachResultKindWithItsFields) {
    // The text has line feeds and double quotes, so the rows that use it check escaping as well as
    // the presence of the field. The expected form below is written out by hand and not computed
    // with the function under test.
    const std::string notice = "\nthread 'gamma' (7) panicked at tests/sample_cases.cpp:9:5:\nsaid \"no\"\n";
    const std::string escaped_notice =
        "\\nthread 'gamma' (7) panicked at tests/sample_cases.cpp:9:5:\\nsaid \\\"no\\\"\\n";
    // Every row starts with the same fields, since the name comes before the event. It is a
    // std::string so that the rows can join literals to it with +.
    const std::string head = "{ \"type\": \"test\", \"name\": \"gamma\", \"event\": ";
    // Empty braces in the duration and ignore message columns mean that the value is absent. The
    // rows with kind ok try output with and without show_output, then empty output with it on,
    // which must still give no field. The row with "not this" checks that a case that was not
    // ignored keeps its ignore message out of the event. Durations cover trailing zeros dropped
    // (1500ms gives 1.5), the smallest step (1ns gives 0.000000001) and whole seconds (72h is 72 *
    // 3600 = 259200).
    const struct {
        ResultKind kind;
        std::optional<std::chrono::nanoseconds> duration;
        std::string output;
        bool show_output;
        std::optional<std::string_view> ignore_message;
        std::string expected;
    } cases[] = {
        {ResultKind::ok, {}, "", false, {}, head + "\"ok\" }\n"},
        {ResultKind::ok, {}, "printed\n", false, {}, head + "\"ok\" }\n"},
        {ResultKind::ok, {}, "printed\n", true, {}, head + "\"ok\", \"stdout\": \"printed\\n\" }\n"},
        {ResultKind::ok, {}, "", true, {}, head + "\"ok\" }\n"},
        {ResultKind::ok, 1500ms, "", false, "not this", head + "\"ok\", \"exec_time\": 1.5 }\n"},
        {ResultKind::failed, {}, "", false, {}, head + "\"failed\" }\n"},
        {ResultKind::failed, {}, notice, false, {}, head + "\"failed\", \"stdout\": \"" + escaped_notice + "\" }\n"},
        {ResultKind::failed_with_message, 1ns, notice, false, {},
         head + "\"failed\", \"exec_time\": 0.000000001, \"stdout\": \"" + escaped_notice +
             "\", \"message\": \"panicked after reporting success\" }\n"},
        {ResultKind::ignored, {}, "", false, {}, head + "\"ignored\" }\n"},
        {ResultKind::ignored, {}, "", false, "needs \"net\"", head + "\"ignored\", \"message\": \"needs \\\"net\\\"\" }\n"},
        {ResultKind::time_limit_exceeded, 72h, "slow\n", false, {},
         head + "\"failed\", \"exec_time\": 259200, \"stdout\": \"slow\\n\", \"reason\": \"time limit exceeded\" }\n"},
        {ResultKind::time_limit_exceeded, {}, "", false, {}, head + "\"failed\", \"reason\": \"time limit exceeded\" }\n"},
        {ResultKind::benchmark, 100ms, "", false, {}, head + "\"bench\", \"exec_time\": 0.1 }\n"},
    };
    for (const auto& c : cases) {
        // A new sink for each row, so the comparison with a one-element list also proves that a
        // result makes exactly one write.
        RecordingSink sink;
        JsonReport report(sink, c.show_output);
        CaseResult result{positioned_entry(), c.kind, "", c.duration, c.output};
        result.entry.ignore_message = c.ignore_message;
        // Set for this kind only, because the report reads the message for no other kind.
        if (c.kind == ResultKind::failed_with_message) result.message = "panicked after reporting success";
        report.case_result(result, RunState{});
        // The expected text is added to the failure output to show which row failed.
        EXPECT_EQ(sink.writes, std::vector<std::string>{c.expected}) << c.expected;
    }
}

TEST(JsonReport, EscapesCaseOutputAndReplacesInvalidUtf8) {
    RecordingSink sink;
    JsonReport report(sink, false);
    report.case_result({positioned_entry(), ResultKind::failed, "", {}, "q\" b\\ t\t v\x0B d\x7F \xC3\xA9 \xFF"},
                       RunState{});
    EXPECT_EQ(sink.text(), "{ \"type\": \"test\", \"name\": \"gamma\", \"event\": \"failed\", "
                           "\"stdout\": \"q\\\" b\\\\ t\\t v\\u000b d\\u007f \xC3\xA9 \xEF\xBF\xBD\" }\n");
}

// Three states: one failure makes the event "failed", an untouched state with only filtered cases
// is "ok", and so is a run with ignored and measured cases. The totals set here appear nowhere in
// the expected lines, because the report does not write that counter.
TEST(JsonReport, RunFinishWritesCountersAndWhetherNothingFailed) {
    RecordingSink sink;
    JsonReport report(sink, false);
    RunState state;
    state.total = 9;
    state.passed = 8;
    state.failed = 1;
    // Nine significant decimals show that the run time keeps full nanosecond precision:
    // 1.234567891.
    state.run_duration = 1234567891ns;
    report.run_finish(state);

    RunState empty;
    empty.filtered_out = 9;
    report.run_finish(empty);

    RunState benched;
    benched.total = 9;
    benched.ignored = 9;
    benched.measured = 2;
    benched.run_duration = 2s;
    report.run_finish(benched);

    EXPECT_EQ(sink.writes, (std::vector<std::string>{
                               "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 8, \"failed\": 1, "
                               "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0, \"exec_time\": 1.234567891 }\n",
                               "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, "
                               "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 9, \"exec_time\": 0 }\n",
                               "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, "
                               "\"ignored\": 9, \"measured\": 2, \"filtered_out\": 0, \"exec_time\": 2 }\n",
                           }));
}

TEST(JsonReport, WritesTheListingForm) {
    RecordingSink sink;
    JsonReport report(sink, false);
    report.discovery_start();
    report.case_discovered(positioned_entry(), "test");
    RegistryEntry marked = positioned_entry();
    // Quotes in the name, a tab in the message and a backslash in the path check that each of
    // these text fields is escaped in the listing.
    marked.name = "odd_\"name\"";
    marked.ignored = true;
    marked.ignore_message = "not\tyet";
    marked.source_file = "tests\\sample_cases.cpp";
    report.case_discovered(marked, "benchmark");
    // The values are tests, benchmarks and ignored, in that order. The second call has 7, 2 and 1
    // and must report a total of 9, not 10.
    report.discovery_finish({9, 0, 0});
    report.discovery_finish({7, 2, 1});

    ASSERT_EQ(sink.writes.size(), 5u);
    EXPECT_EQ(sink.writes[0], "{ \"type\": \"suite\", \"event\": \"discovery\" }\n");
    // Counts the line feed too: 41 characters of JSON and 1 for the end of the line.
    EXPECT_EQ(sink.writes[0].size(), 42u);
    EXPECT_EQ(sink.writes[1],
              "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"gamma\", \"ignore\": false, "
              "\"ignore_message\": \"\", \"source_path\": \"tests/sample_cases.cpp\", \"start_line\": 120, "
              "\"start_col\": 6, \"end_line\": 120, \"end_col\": 18 }\n");
    EXPECT_EQ(sink.writes[2],
              "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"odd_\\\"name\\\"\", "
              "\"ignore\": true, \"ignore_message\": \"not\\tyet\", \"source_path\": "
              "\"tests\\\\sample_cases.cpp\", \"start_line\": 120, \"start_col\": 6, \"end_line\": 120, "
              "\"end_col\": 18 }\n");
    EXPECT_EQ(sink.writes[3], "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 9, \"benchmarks\": 0, "
                              "\"total\": 9, \"ignored\": 0 }\n");
    EXPECT_EQ(sink.writes[4], "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 7, \"benchmarks\": 2, "
                              "\"total\": 9, \"ignored\": 1 }\n");
}

// Runs a complete sequence through the shared driver. The passing case has output that must stay
// out, as show_output is off, while the failing one must carry its own.
TEST(JsonReport, WritesAWholeRunOneEventPerWrite) {
    using report_test::result_for;
    CaseResult skipped = result_for("beta", ResultKind::ignored);
    skipped.entry.ignore_message = "needs a network";
    const std::vector<CaseResult> results = {
        result_for("alpha", ResultKind::ok, "quiet\n", 1500ms),
        skipped,
        result_for("gamma", ResultKind::failed, std::string(report_test::gamma_failure_output), 20ms),
        result_for("slow_case", ResultKind::time_limit_exceeded, "", 1200ms),
    };
    RecordingSink sink;
    JsonReport report(sink, false);
    RunState state = report_test::fresh_state();
    state.filtered_out = 5;
    report_test::drive_run(report, state, results, false, 42);
    EXPECT_EQ(sink.text(), report_test::testdata("json_serial_run.txt"));
    // Ten writes fit one run start, a start and a result for each of the four cases, and one run
    // finish. Comparing the joined text alone would not notice an event split over two writes.
    EXPECT_EQ(sink.writes.size(), 10u);
}

// Each operation is tried on the same report. A failed write leaves nothing behind that affects
// the next call, since every event is built in a new local line.
TEST(JsonReport, PassesOnAFailedWrite) {
    FailingSink sink;
    JsonReport report(sink, true);
    EXPECT_THROW(report.run_start(9, std::nullopt), OutputError);
    EXPECT_THROW(report.case_start(positioned_entry()), OutputError);
    EXPECT_THROW(report.case_timeout(positioned_entry()), OutputError);
    EXPECT_THROW(report.case_result({positioned_entry(), ResultKind::ok, "", {}, ""}, RunState{}), OutputError);
    EXPECT_THROW(report.run_finish(RunState{}), OutputError);
    EXPECT_THROW(report.discovery_start(), OutputError);
    EXPECT_THROW(report.case_discovered(positioned_entry(), "test"), OutputError);
    EXPECT_THROW(report.discovery_finish({}), OutputError);
}

}  // namespace
}  // namespace runner
