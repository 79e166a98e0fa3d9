#pragma once
// The XML report: a single-line test report document. The declaration goes out when the run
// starts; the rest of the document is written from the collected results when the run finishes.
// Listings do not use it.

#include <string>
#include <vector>

#include "runner/report/collecting_report.hpp"
#include "runner/report/output.hpp"

namespace runner {

class XmlReport final : public CollectingReport {
public:
    // With `show_output` passing testcases carry their output as well.
    XmlReport(Sink& out, bool show_output);

    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override;

private:
    void write_document(const std::vector<CaseResult>& results, const RunState& state) override;
    void write_testcase(const CaseResult& result);

    Sink& out_;
    bool show_output_;
};

}  // namespace runner
