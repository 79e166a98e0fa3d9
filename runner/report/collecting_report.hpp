#pragma once
// The base of reports that write their document only when the run finishes: results are kept in
// the order they arrive and handed over whole at run_finish.

#include <vector>

#include "runner/report/report.hpp"

namespace runner {

class CollectingReport : public Report {
public:
    void case_result(const CaseResult& result, const RunState& state) final;
    void run_finish(const RunState& state) final;

protected:
    // Writes the document of a finished run from its results, in arrival order.
    virtual void write_document(const std::vector<CaseResult>& results, const RunState& state) = 0;

private:
    std::vector<CaseResult> results_;
};

}  // namespace runner
