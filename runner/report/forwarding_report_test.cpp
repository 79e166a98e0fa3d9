/*
 * Checks the order in which a forwarding report calls its children and what happens when one of
 * them throws. Recording children append to one shared log, so the log shows the interleaving
 * between children as well as the calls each one got. The forwarding report is driven through the
 * base class pointer, as a caller that knows only the interface would do it.
 */
#include "runner/report/forwarding_report.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner/report/output.hpp"
#include "runner/report/report_test_support.hpp"

namespace runner {
namespace {

using report_test::result_for;
using report_test::sample_entry;
using Log = std::vector<std::string>;

// Notes every operation it is given, under its own name, in one log shared with the others.
class NotingReport final : public Report {
public:
    // Keeps a reference to the log, so the log must outlive the report; the tests declare it first
    // for that reason.
    NotingReport(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

    void run_start(std::uint64_t count, std::optional<std::uint64_t> seed) override {
        // A missing seed is noted as 0 and so looks the same as a seed of 0; the test passes 42 to
        // keep the two apart.
        note("run_start " + std::to_string(count) + " " + std::to_string(seed.value_or(0)));
    }
    void case_start(const RegistryEntry& entry) override {
        note("case_start " + std::string(entry.name));
    }
    void case_timeout(const RegistryEntry& entry) override {
        note("case_timeout " + std::string(entry.name));
    }
    void case_result(const CaseResult& result, const RunState& state) override {
        note("case_result " + std::string(result.entry.name) + " " + std::to_string(state.passed));
    }
    void run_finish(const RunState& state) override {
        note("run_finish " + std::to_string(state.failed));
    }
    void discovery_start() override { note("discovery_start"); }
    void case_discovered(const RegistryEntry& entry, std::string_view kind_word) override {
        note("case_discovered " + std::string(entry.name) + " " + std::string(kind_word));
    }
    void discovery_finish(const ListingCounts& counts) override {
        note("discovery_finish " + std::to_string(counts.tests));
    }

private:
    void note(const std::string& what) { log_.push_back(name_ + ": " + what); }

    std::string name_;
    Log& log_;
};

// Overrides a single operation, which throws without touching any log; the other operations keep
// the base class behaviour.
class RefusingReport final : public Report {
public:
    void case_result(const CaseResult&, const RunState&) override {
        throw OutputError("Broken pipe");
    }
};

// Returns the base type, so every call in the tests goes through virtual dispatch.
std::unique_ptr<Report> forwarding(std::vector<std::unique_ptr<Report>> reports) {
    return std::make_unique<ForwardingReport>(std::move(reports));
}

TEST(ForwardingReport, HandsEveryOperationToEachReportInOrder) {
    Log log;
    std::vector<std::unique_ptr<Report>> reports;
    reports.push_back(std::make_unique<NotingReport>("first", log));
    reports.push_back(std::make_unique<NotingReport>("second", log));
    const std::unique_ptr<Report> report = forwarding(std::move(reports));
    // The numbers differ from each other, so a note built from the wrong counter or the wrong
    // argument would not match.
    RunState state;
    state.passed = 3;
    state.failed = 1;
    ListingCounts counts;
    counts.tests = 4;

    report->run_start(9, 42);
    report->case_start(sample_entry("alpha"));
    report->case_timeout(sample_entry("beta"));
    report->case_result(result_for("gamma", ResultKind::ok), state);
    report->run_finish(state);
    report->discovery_start();
    report->case_discovered(sample_entry("delta"), "benchmark");
    report->discovery_finish(counts);

    const Log expected_steps = {
        "run_start 9 42",      "case_start alpha",  "case_timeout beta",
        "case_result gamma 3", "run_finish 1",      "discovery_start",
        "case_discovered delta benchmark",          "discovery_finish 4",
    };
    Log expected;
    // Each step is expected twice in a row, first then second, before the next step begins. A
    // forwarder that ran all steps on one child before the other would give the same lines in
    // another order and fail.
    for (const std::string& step : expected_steps) {
        expected.push_back("first: " + step);
        expected.push_back("second: " + step);
    }
    EXPECT_EQ(log, expected);
}

TEST(ForwardingReport, AnOutputErrorStopsTheOperationBeforeTheReportsAfterIt) {
    Log log;
    std::vector<std::unique_ptr<Report>> reports;
    reports.push_back(std::make_unique<NotingReport>("first", log));
    reports.push_back(std::make_unique<RefusingReport>());
    reports.push_back(std::make_unique<NotingReport>("third", log));
    const std::unique_ptr<Report> report = forwarding(std::move(reports));

    EXPECT_THROW(report->case_result(result_for("gamma", ResultKind::ok), RunState{}),
                 OutputError);
    // The first report has already noted the call when the second throws, and its note stays;
    // nothing from the third appears. The 0 is the passed count of a default RunState.
    EXPECT_EQ(log, Log{"first: case_result gamma 0"});
}

}  // namespace
}  // namespace runner
