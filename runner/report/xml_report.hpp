#pragma once
// The XML report: a single-line test report document. The declaration goes out when the run
// starts; results are collected in the order they arrive and the rest of the document is written
// when the run finishes. Listings do not use it.

#include <chrono>
#include <string>
#include <vector>

#include "runner/report/output.hpp"
#include "runner/report/report.hpp"

namespace runner {

class XmlReport final : public Report {
public:
    // With `show_output` passing testcases carry their output as well.
    XmlReport(Sink& out, bool show_output);

    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
    void case_start(const RegistryEntry& entry) override;
    void case_timeout(const RegistryEntry& entry) override;
    void case_result(const CaseResult& result, const RunState& state) override;
    bool run_finish(const RunState& state) override;

    void discovery_start() override;
    void case_discovered(const RegistryEntry& entry, std::string_view kind_word) override;
    void discovery_finish(const ListingCounts& counts) override;

private:
    struct CollectedResult {
        RegistryEntry entry;
        ResultKind kind;
        std::string message;
        std::chrono::nanoseconds duration;  // zero when the case was not timed
        std::string output;
    };

    void write_testcase(const CollectedResult& result);

    Sink& out_;
    bool show_output_;
    std::vector<CollectedResult> results_;
};

}  // namespace runner
