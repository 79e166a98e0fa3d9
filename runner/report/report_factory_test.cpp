/*
 * Checks which reports the factory joins and in what order they are fed, judged by the text in the
 * sink and in the files on disk. Where order matters, the console sink is made to fail: what the
 * log file holds after the error shows whether it was fed before or after the format. Others
 * compare a combined report with the same format built alone, or ask which outputs it will read
 * when the run finishes.
 */
#include "runner/report/report_factory.hpp"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "runner/report/report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using report_test::FailingSink;
using report_test::RecordingSink;
using report_test::read_file;
using report_test::result_for;
using report_test::sample_entry;

RunConfiguration configured(OutputFormat format) {
    RunConfiguration config;
    config.format = format;
    return config;
}

// The first case's start and result of a one-case run, as the report writes them.
std::string one_case(Report& report, RecordingSink& sink) {
    report.run_start(1, std::nullopt);
    // Drops what run_start wrote, so the tables compare the case's own text without the header.
    sink.writes.clear();
    report.case_start(sample_entry("alpha"));
    report.case_result(result_for("alpha", ResultKind::ok, "", 300ms), RunState{});
    return sink.text();
}

TEST(ReportFactory, RunReportFollowsTheFormatStyleColourAndTimeLimits) {
    const std::string green(report_test::green), reset(report_test::reset);
    // Colour is also asked for in a JSON and a junit row, whose text must stay free of escape
    // codes. The junit row expects nothing at all, as the XML report writes no text while the case
    // is being reported.
    const struct {
        OutputFormat format;
        bool parallel;
        bool colour;
        std::string written;
    } cases[] = {
        {OutputFormat::pretty, false, false, "test alpha ... ok <0.300s>\n"},
        {OutputFormat::pretty, true, true, "test alpha ... " + green + "ok" + reset + " <0.300s>\n"},
        {OutputFormat::terse, false, true, green + "." + reset},
        {OutputFormat::json, true, false,
         "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"alpha\" }\n"
         "{ \"type\": \"test\", \"name\": \"alpha\", \"event\": \"ok\", \"exec_time\": 0.3 }\n"},
        {OutputFormat::json, false, true,
         "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"alpha\" }\n"
         "{ \"type\": \"test\", \"name\": \"alpha\", \"event\": \"ok\", \"exec_time\": 0.3 }\n"},
        {OutputFormat::junit, false, true, ""},
    };
    for (const auto& c : cases) {
        RunConfiguration config = configured(c.format);
        // Every row gets limits, but format_report hands them to the pretty report alone. The
        // exec_time of the JSON rows comes from the 300 ms in the result itself.
        config.time_limits = TimeLimits{};
        RecordingSink sink;
        const auto report = make_run_report(config, sink, c.parallel, c.colour);
        EXPECT_EQ(one_case(*report, sink), c.written) << static_cast<int>(c.format);
        // The cases colour their output exactly when the report they print into is coloured.
        EXPECT_EQ(run_report_coloured(config, c.colour), c.written.find('\x1b') != std::string::npos)
            << static_cast<int>(c.format);
    }
}

TEST(ReportFactory, ListingIsUncolouredAndListsXmlInTheHumanForm) {
    // The pretty and junit rows expect the same text, because listing_report sends both formats to
    // the same PrettyReport.
    const struct {
        OutputFormat format;
        std::string written;
    } cases[] = {
        {OutputFormat::pretty, "alpha: test\n\n1 test, 0 benchmarks\n"},
        {OutputFormat::junit, "alpha: test\n\n1 test, 0 benchmarks\n"},
        {OutputFormat::terse, "alpha: test\n"},
        {OutputFormat::json,
         "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
         "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"alpha\", \"ignore\": false, "
         "\"ignore_message\": \"\", \"source_path\": \"tests/sample_cases.cpp\", \"start_line\": 0, "
         "\"start_col\": 0, \"end_line\": 0, \"end_col\": 0 }\n"
         "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, \"benchmarks\": 0, "
         "\"total\": 1, \"ignored\": 0 }\n"},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        const auto report = make_listing_report(configured(c.format), sink);
        report->discovery_start();
        report->case_discovered(sample_entry("alpha"), "test");
        report->discovery_finish({1, 0, 0});
        EXPECT_EQ(sink.text(), c.written) << static_cast<int>(c.format);
    }
}

// Adds a configuration whose log goes to path_, the file the inherited fixture provides and the
// tests read back.
class ReportFactoryLogTest : public report_test::LogPathTest {
protected:
    RunConfiguration logging(OutputFormat format) const {
        RunConfiguration config = configured(format);
        config.log_path = path_.string();
        return config;
    }
};

TEST_F(ReportFactoryLogTest, RunReportFeedsTheLogFileAlongsideTheFormat) {
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the report is made.
    std::ofstream(path_) << "left over\n";
    RecordingSink sink;
    const auto report = make_run_report(logging(OutputFormat::terse), sink, true, false);
    // Making the report is enough to empty the file; no event has been reported yet.
    EXPECT_EQ(read_file(path_), "");
    report->case_result(result_for("alpha", ResultKind::ok), RunState{});
    EXPECT_EQ(sink.text(), ".");
    // The report still exists at this point, so the line has to reach the file as the result is
    // reported, not when the report goes.
    EXPECT_EQ(read_file(path_), "ok alpha\n");
}

TEST_F(ReportFactoryLogTest, RunLogsAResultBeforeTheFormatReportsIt) {
    FailingSink out;
    const auto report = make_run_report(logging(OutputFormat::pretty), out, true, false);
    // The pretty report raises on its write. The log line below can be there only because the log
    // was fed first.
    EXPECT_THROW(report->case_result(result_for("alpha", ResultKind::ok), RunState{}),
                 OutputError);
    EXPECT_EQ(read_file(path_), "ok alpha\n");
}

TEST_F(ReportFactoryLogTest, ListingLogsAnEntryAfterTheFormatListsIt) {
    RecordingSink sink;
    const auto report = make_listing_report(logging(OutputFormat::json), sink);
    report->case_discovered(sample_entry("alpha"), "test");
    EXPECT_EQ(read_file(path_), "test alpha\n");

    FailingSink out;
    // The other order: here the format raises before the log is reached. The file reads empty and
    // no longer holds the earlier "test alpha", since making this second report emptied it.
    const auto refused = make_listing_report(logging(OutputFormat::pretty), out);
    EXPECT_THROW(refused->case_discovered(sample_entry("alpha"), "test"), OutputError);
    EXPECT_EQ(read_file(path_), "");
}

// Takes a run up to the point before run_finish, so that a caller can look at the files first. The
// result goes through deliver together with the state, because run_finish can show "boom" only if
// the failure is recorded there.
void start_one_failing_case(Report& report, RunState& state) {
    state.total = 1;
    report.run_start(1, std::nullopt);
    report.case_start(sample_entry("alpha"));
    report_test::deliver(report, state, result_for("alpha", ResultKind::failed, "boom\n", 300ms));
}

TEST_F(ReportFactoryLogTest, XmlOutputFileGetsTheXmlReportWholeWhileTheConsoleKeepsItsFormat) {
    // Old text in the file tells a file left alone from one that was emptied too early.
    std::ofstream(path_) << "left over\n";
    RunConfiguration config = configured(OutputFormat::pretty);
    config.xml_output_path = path_.string();
    RecordingSink console;
    const auto report = make_run_report(config, console, false, false);
    RunState state;
    start_one_failing_case(*report, state);
    EXPECT_EQ(read_file(path_), "left over\n");  // a run that dies leaves no partial document
    report->run_finish(state);

    // The texts to compare with: the same failing case, written by each format alone with no file
    // configured.
    RecordingSink pretty, xml;
    for (auto [format, sink] : {std::pair{OutputFormat::pretty, &pretty},
                                std::pair{OutputFormat::junit, &xml}}) {
        const auto alone = make_run_report(configured(format), *sink, false, false);
        // Each run gets a state of its own, or the failure recorded by the first would show up
        // again in the second.
        RunState alone_state;
        start_one_failing_case(*alone, alone_state);
        alone->run_finish(alone_state);
    }
    EXPECT_EQ(console.text(), pretty.text());
    // Two equal texts could both lack the failure, so these lines make sure that it is really in
    // what is compared.
    EXPECT_NE(console.text().find("boom"), std::string::npos);
    EXPECT_NE(xml.text().find("<failure"), std::string::npos);
    EXPECT_NE(xml.text().find("boom"), std::string::npos);
    EXPECT_EQ(read_file(path_), xml.text());
}

// The run keeps for the end only the outputs that a configured report shows then: the console
// sections (passes only with --show-output; the terse one lists no time failures) and the XML
// document; the event stream and the log file show theirs at once or never.
TEST_F(ReportFactoryLogTest, RunReportReadsAtTheEndOnlyTheOutputsItShowsThen) {
    const ResultKind kinds[] = {ResultKind::ok, ResultKind::failed, ResultKind::failed_with_message,
                                ResultKind::time_limit_exceeded, ResultKind::ignored,
                                ResultKind::benchmark};
    // Where two reports are joined, an output is kept if either of them reads it. In the last row
    // pretty alone gives yyyynn and the XML file yyynny, which together make yyyyny: the time
    // failure is kept for the console and the benchmark for the XML.
    const struct {
        OutputFormat format;
        bool show_output;
        bool xml_file;
        bool log;
        std::string read;  // for each kind above, in order: y or n
    } cases[] = {
        {OutputFormat::pretty, false, false, false, "nyyynn"},
        {OutputFormat::pretty, true, false, true, "yyyynn"},
        {OutputFormat::terse, false, false, false, "nyynnn"},
        {OutputFormat::terse, true, false, false, "yyynnn"},
        {OutputFormat::json, true, false, false, "nnnnnn"},
        {OutputFormat::json, false, false, true, "nnnnnn"},
        {OutputFormat::json, false, true, false, "nyynnn"},
        {OutputFormat::junit, false, false, false, "nyynnn"},
        {OutputFormat::junit, true, false, false, "yyynny"},
        {OutputFormat::terse, false, true, false, "nyynnn"},
        {OutputFormat::pretty, true, true, false, "yyyyny"},
    };
    // This path is only named here. The XML file is written in run_finish, which this test does
    // not call.
    const std::string xml_path = (dir_.path() / "test.xml").string();
    for (const auto& c : cases) {
        RunConfiguration config = configured(c.format);
        config.show_output = c.show_output;
        if (c.xml_file) config.xml_output_path = xml_path;
        if (c.log) config.log_path = path_.string();
        RecordingSink sink;
        const auto report = make_run_report(config, sink, false, false);
        RunState state;
        // The flag is needed in both places: the XML report is given it from the configuration
        // when it is made, while the pretty report asks the state.
        state.show_output = c.show_output;
        std::string read;
        for (const ResultKind kind : kinds) read += report->reads_output_at_finish(kind, state) ? 'y' : 'n';
        EXPECT_EQ(read, c.read) << static_cast<int>(c.format) << " show_output " << c.show_output
                                << " xml_file " << c.xml_file;
    }
}

TEST(ReportFactory, XmlOutputFileThatCannotBeWrittenRaisesWhenTheRunFinishes) {
    RunConfiguration config;
    config.xml_output_path = "/nonexistent-directory/test.xml";
    RecordingSink sink;
    const auto report = make_run_report(config, sink, false, false);
    report->run_start(1, std::nullopt);
    // Neither making the report nor run_start touches the XML path, so the error first appears
    // here.
    EXPECT_THROW(report->run_finish(RunState{}), OutputError);
    // The XML report is fed last, so the console already has its summary when the error is raised.
    EXPECT_NE(sink.text().find("test result:"), std::string::npos);
}

TEST(ReportFactory, LogFileThatCannotBeCreatedRaisesBeforeAnythingIsWritten) {
    RunConfiguration config;
    config.log_path = "/nonexistent-directory/run.log";
    RecordingSink sink;
    // The log file is created while the report is being made, so both makers raise themselves. The
    // listing maker builds the format's report first, but that alone writes nothing, and the sink
    // stays empty.
    EXPECT_THROW(make_run_report(config, sink, false, false), OutputError);
    EXPECT_THROW(make_listing_report(config, sink), OutputError);
    EXPECT_TRUE(sink.writes.empty());
}

}  // namespace
}  // namespace runner
