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
    sink.writes.clear();
    report.case_start(sample_entry("alpha"));
    report.case_result(result_for("alpha", ResultKind::ok, "", 300ms), RunState{});
    return sink.text();
}

TEST(ReportFactory, RunReportFollowsTheFormatStyleColourAndTimeLimits) {
    const std::string green(report_test::green), reset(report_test::reset);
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
        {OutputFormat::junit, false, true, ""},
    };
    for (const auto& c : cases) {
        RunConfiguration config = configured(c.format);
        config.time_limits = TimeLimits{};
        RecordingSink sink;
        const auto report = make_run_report(config, sink, c.parallel, c.colour);
        EXPECT_EQ(one_case(*report, sink), c.written) << static_cast<int>(c.format);
    }
}

TEST(ReportFactory, ListingIsUncolouredAndListsXmlInTheHumanForm) {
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

class ReportFactoryLogTest : public report_test::LogPathTest {
protected:
    RunConfiguration logging(OutputFormat format) const {
        RunConfiguration config = configured(format);
        config.log_path = path_.string();
        return config;
    }
};

TEST_F(ReportFactoryLogTest, RunReportFeedsTheLogFileAlongsideTheFormat) {
    std::ofstream(path_) << "left over\n";
    RecordingSink sink;
    const auto report = make_run_report(logging(OutputFormat::terse), sink, true, false);
    EXPECT_EQ(read_file(path_), "");
    report->case_result(result_for("alpha", ResultKind::ok), RunState{});
    EXPECT_EQ(sink.text(), ".");
    EXPECT_EQ(read_file(path_), "ok alpha\n");
}

TEST_F(ReportFactoryLogTest, RunLogsAResultBeforeTheFormatReportsIt) {
    FailingSink out;
    const auto report = make_run_report(logging(OutputFormat::pretty), out, true, false);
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
    const auto refused = make_listing_report(logging(OutputFormat::pretty), out);
    EXPECT_THROW(refused->case_discovered(sample_entry("alpha"), "test"), OutputError);
    EXPECT_EQ(read_file(path_), "");
}

void start_one_failing_case(Report& report) {
    report.run_start(1, std::nullopt);
    report.case_start(sample_entry("alpha"));
    report.case_result(result_for("alpha", ResultKind::failed, "boom\n", 300ms), RunState{});
}

void finish_one_failed_case(Report& report) {
    RunState finished;
    finished.failed = 1;
    report.run_finish(finished);
}

TEST_F(ReportFactoryLogTest, XmlOutputFileGetsTheXmlReportWholeWhileTheConsoleKeepsItsFormat) {
    std::ofstream(path_) << "left over\n";
    RunConfiguration config = configured(OutputFormat::pretty);
    config.xml_output_path = path_.string();
    RecordingSink console;
    const auto report = make_run_report(config, console, false, false);
    start_one_failing_case(*report);
    EXPECT_EQ(read_file(path_), "left over\n");  // a run that dies leaves no partial document
    finish_one_failed_case(*report);

    RecordingSink pretty, xml;
    for (auto [format, sink] : {std::pair{OutputFormat::pretty, &pretty},
                                std::pair{OutputFormat::junit, &xml}}) {
        const auto alone = make_run_report(configured(format), *sink, false, false);
        start_one_failing_case(*alone);
        finish_one_failed_case(*alone);
    }
    EXPECT_EQ(console.text(), pretty.text());
    EXPECT_NE(xml.text().find("<failure"), std::string::npos);
    EXPECT_EQ(read_file(path_), xml.text());
}

TEST(ReportFactory, XmlOutputFileThatCannotBeWrittenRaisesWhenTheRunFinishes) {
    RunConfiguration config;
    config.xml_output_path = "/nonexistent-directory/test.xml";
    RecordingSink sink;
    const auto report = make_run_report(config, sink, false, false);
    report->run_start(1, std::nullopt);
    EXPECT_THROW(report->run_finish(RunState{}), OutputError);
    EXPECT_NE(sink.text().find("test result:"), std::string::npos);
}

TEST(ReportFactory, LogFileThatCannotBeCreatedRaisesBeforeAnythingIsWritten) {
    RunConfiguration config;
    config.log_path = "/nonexistent-directory/run.log";
    RecordingSink sink;
    EXPECT_THROW(make_run_report(config, sink, false, false), OutputError);
    EXPECT_THROW(make_listing_report(config, sink), OutputError);
    EXPECT_TRUE(sink.writes.empty());
}

}  // namespace
}  // namespace runner
