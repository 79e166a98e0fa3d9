#pragma once
// The XML report: a single-line test report document. The declaration goes out when the run
// starts; the rest of the document is written when the run finishes, from the results the run
// state has kept. Listings do not use it.

#include "runner/report/output.hpp"
#include "runner/report/report.hpp"

namespace runner {

class XmlReport final : public Report {
public:
    // With `show_output` passing testcases carry their output as well.
    XmlReport(Sink& out, bool show_output);

    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
    void run_finish(const RunState& state) override;
    bool reads_output_at_finish(ResultKind kind, const RunState& state) const override;

private:
    void write_testcase(const Arrival& arrival, const RunState& state);

    Sink& out_;
    bool show_output_;
};

}  // namespace runner
