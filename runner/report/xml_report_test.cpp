/*
 * Runs the XML report against sinks that record or refuse writes and checks the bytes that come
 * out. The usual path is that run_start writes the declaration, deliver hands a result to the
 * report and the state, and run_finish turns that state into text. Tests that leave out run_start
 * expect no declaration. Small helpers build the entries, the results and the suite tag from the
 * counts a test expects.
 */
#include "runner/report/xml_report.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "runner/report/report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using report_test::deliver;
using report_test::FailingSink;
using report_test::RecordingSink;
using report_test::testdata;

const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
const std::string ending = "<system-out/><system-err/></testsuite></testsuites>\n";

RegistryEntry entry_named(std::string_view name, EntryKind kind = EntryKind::integration_test) {
    RegistryEntry entry;
    entry.name = name;
    entry.source_file = "tests/sample_cases.cpp";
    entry.kind = kind;
    return entry;
}

CaseResult result_of(std::string_view name, ResultKind kind, std::string output = "") {
    return {entry_named(name), kind, "", std::nullopt, std::move(output)};
}

std::string suite_start(std::uint64_t failures, std::uint64_t tests, std::uint64_t skipped) {
    return R"(<testsuite name="test" package="test" id="0" errors="0" failures=")" + std::to_string(failures) +
           R"(" tests=")" + std::to_string(tests) + R"(" skipped=")" + std::to_string(skipped) + R"(" >)";
}

// Start and timeout notices sent while the run goes on add no write, nor does a finished case:
// until run_finish the sink holds the declaration alone.
TEST(XmlReport, WritesDeclarationAtStartAndTheRestAtFinish) {
    RecordingSink sink;
    XmlReport report(sink, false);
    report.run_start(3, 7);
    EXPECT_EQ(sink.writes, std::vector<std::string>{declaration});

    RunState state;
    state.total = 3;
    for (const std::string_view name : {"delta", "gamma", "kappa"}) {
        report.case_start(entry_named(name));
        report.case_timeout(entry_named(name));
        deliver(report, state, result_of(name, ResultKind::ok, "printed\n"));
    }
    EXPECT_EQ(sink.writes.size(), 1u);

    report.run_finish(state);
    EXPECT_EQ(sink.text(), declaration + "<testsuites>" + suite_start(0, 3, 0) +
                               R"(<testcase classname="integration" name="delta" time="0"/>)"
                               R"(<testcase classname="integration" name="gamma" time="0"/>)"
                               R"(<testcase classname="integration" name="kappa" time="0"/>)" +
                               ending);
    EXPECT_EQ(std::ranges::count(sink.text(), '\n'), 1);
}

// Seconds are written without trailing zeros, 1500 ms as 1.5, and down to the nanosecond, 1 ns as
// 0.000000001. The case that printed nothing stays an empty element although output is asked for.
TEST(XmlReport, ShowsPassingOutputWhenAskedAndWritesDurations) {
    RecordingSink sink;
    XmlReport report(sink, true);
    report.run_start(2, std::nullopt);
    RunState state;
    state.total = 2;
    CaseResult printed = result_of("gamma", ResultKind::ok, "hello\n");
    printed.duration = 1500ms;
    deliver(report, state, printed);
    CaseResult silent = result_of("kappa", ResultKind::ok);
    silent.duration = 1ns;
    deliver(report, state, silent);
    report.run_finish(state);
    EXPECT_EQ(sink.text(), declaration + "<testsuites>" + suite_start(0, 2, 0) +
                               R"(<testcase classname="integration" name="gamma" time="1.5">)"
                               "<system-out><![CDATA[hello]]>&#xA;<![CDATA[]]></system-out></testcase>"
                               R"(<testcase classname="integration" name="kappa" time="0.000000001"/>)" +
                               ending);
}

// Failures keep the order in which they were delivered, kappa, beta, alpha, slow_case, and are not
// sorted by name. The output of the failed cases is written although show_output is false.
TEST(XmlReport, WritesFailuresInCompletionOrderWithAwkwardOutput) {
    RecordingSink sink;
    XmlReport report(sink, false);
    report.run_start(9, std::nullopt);
    RunState state;
    state.total = 9;
    state.filtered_out = 4;
    // The s suffix keeps the text past the embedded NUL, where a plain C string would end. The
    // control characters have to be replaced and the section end split.
    const std::string output =
        "\nthread 'kappa' (12) panicked at tests/sample_cases.cpp:5:3:\nsaid \"hi\" ]]> <? \x1B[31m \0 \x0B end\n"s;
    deliver(report, state, result_of("kappa", ResultKind::failed, output));
    deliver(report, state, result_of("beta", ResultKind::failed));
    CaseResult late = result_of("alpha", ResultKind::failed_with_message, "x");
    late.message = "panicked after reporting success";
    deliver(report, state, late);
    // This case carries output, but the time limit branch of write_testcase writes its failure
    // element without it. It still counts as one of the four failures checked below.
    CaseResult slow = result_of("slow_case", ResultKind::time_limit_exceeded, "not written");
    slow.duration = 2s;
    deliver(report, state, slow);
    deliver(report, state, result_of("delta", ResultKind::ok));

    ASSERT_EQ(state.passed, 1u);
    ASSERT_EQ(state.failed, 4u);
    report.run_finish(state);
    EXPECT_EQ(sink.text(), testdata("xml_failures_in_completion_order.xml"));
}

// run_start is not called, so the expected text begins without the declaration. The escape in the
// message comes out as its control picture, the bytes E2 90 9B, and the line feed as a reference.
TEST(XmlReport, EscapesAttributeValues) {
    RecordingSink sink;
    XmlReport report(sink, false);
    CaseResult odd = result_of("odd_<&\">", ResultKind::failed_with_message);
    odd.message = "two\nlines\x1B";
    RunState state;
    state.total = 1;
    deliver(report, state, odd);
    report.run_finish(state);
    EXPECT_EQ(sink.text(), "<testsuites>" + suite_start(1, 1, 0) +
                               R"(<testcase classname="integration" name="odd_&lt;&amp;&quot;&gt;" time="0">)"
                               "<failure message=\"two&#xA;lines\xE2\x90\x9B\" type=\"assert\"/></testcase>" +
                               ending);
}

// Ignored cases count in tests and skipped but have no element, so nine of them leave the suite
// empty. An empty selection gives the same frame with zero counts; its nine filtered-out cases
// appear nowhere.
TEST(XmlReport, WritesNoTestcaseForIgnoredCasesOrAnEmptySelection) {
    RecordingSink benched_sink;
    XmlReport benched(benched_sink, true);
    benched.run_start(9, std::nullopt);
    RunState state;
    state.total = 9;
    for (int i = 0; i < 9; ++i) deliver(benched, state, result_of("gamma", ResultKind::ignored));
    benched.run_finish(state);
    EXPECT_EQ(benched_sink.text(), declaration + "<testsuites>" + suite_start(0, 9, 9) + ending);

    RecordingSink empty_sink;
    XmlReport empty(empty_sink, false);
    empty.run_start(0, std::nullopt);
    RunState none;
    none.filtered_out = 9;
    empty.run_finish(none);
    EXPECT_EQ(empty_sink.text(), declaration + "<testsuites>" + suite_start(0, 0, 0) + ending);
}

TEST(XmlReport, WritesTheResultsOfTheStateItFinishesWithAndKeepsNoneItself) {
    RecordingSink sink;
    XmlReport report(sink, false);
    RunState state;
    state.total = 1;
    deliver(report, state, result_of("gamma", ResultKind::failed, "boom\n"));
    // Finishing with a fresh state gives an empty suite although a failure was delivered to this
    // report, and finishing once more with the filled state writes that failure. A report holding
    // results of its own would get the first document wrong.
    report.run_finish(RunState{});
    EXPECT_EQ(sink.text(), "<testsuites>" + suite_start(0, 0, 0) + ending);
    sink.writes.clear();
    report.run_finish(state);
    EXPECT_EQ(sink.text(), "<testsuites>" + suite_start(1, 1, 0) +
                               R"(<testcase classname="integration" name="gamma" time="0">)"
                               R"(<failure type="assert"/><system-out><![CDATA[boom]]>&#xA;<![CDATA[]]>)"
                               "</system-out></testcase>" +
                               ending);
}

// The expected pairs cover the rules of testcase_name: integration and doc names stay whole even
// with a path in them, while unit and other names split at the last separator or, without one,
// fall under "unit" or "test".
TEST(XmlReport, NamesTestcasesByEntryKind) {
    const struct {
        std::string_view name;
        EntryKind kind;
        std::string expected;
    } cases[] = {
        {"gamma", EntryKind::integration_test, R"(classname="integration" name="gamma")"},
        {"a::b", EntryKind::integration_test, R"(classname="integration" name="a::b")"},
        {"store::keys::parse", EntryKind::unit_test, R"(classname="store::keys" name="parse")"},
        {"parse", EntryKind::unit_test, R"(classname="unit" name="parse")"},
        {"src/lib.md - intro", EntryKind::doc_test, R"(classname="doctest" name="src/lib.md - intro")"},
        {"misc::check", EntryKind::other, R"(classname="misc" name="check")"},
        {"check", EntryKind::other, R"(classname="test" name="check")"},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        XmlReport report(sink, false);
        RunState state;
        deliver(report, state, {entry_named(c.name, c.kind), ResultKind::ok, "", {}, ""});
        report.run_finish(state);
        EXPECT_NE(sink.text().find("<testcase " + c.expected + " time=\"0\"/>"), std::string::npos) << sink.text();
    }
}

// The report overrides none of the discovery calls, so they reach its base class and must leave
// the sink untouched.
TEST(XmlReport, DoesNothingForListingOperations) {
    RecordingSink sink;
    XmlReport report(sink, false);
    report.discovery_start();
    report.case_discovered(entry_named("gamma"), "test");
    report.discovery_finish({9, 0, 0});
    EXPECT_TRUE(sink.writes.empty());
}

TEST(XmlReport, PassesOnAFailedWrite) {
    FailingSink failing_at_once;
    XmlReport first(failing_at_once, false);
    EXPECT_THROW(first.run_start(1, std::nullopt), OutputError);

    // The declaration, the testsuites tag and the testsuite tag use up three writes, so the
    // fourth, which opens the testcase, is the one to fail, and the error comes out of run_finish.
    FailingSink failing_later(3);
    XmlReport second(failing_later, false);
    second.run_start(1, std::nullopt);
    RunState state;
    deliver(second, state, result_of("gamma", ResultKind::failed, "out"));
    EXPECT_THROW(second.run_finish(state), OutputError);
}

}  // namespace
}  // namespace runner
