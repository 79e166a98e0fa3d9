#include "runner/report/collecting_report.hpp"

#include <utility>

namespace runner {

void CollectingReport::case_result(const CaseResult& result, const RunState&) {
    results_.push_back(result);
}

void CollectingReport::run_finish(const RunState& state) {
    // Taken out first, so the list is empty even when a write fails half way.
    const std::vector<CaseResult> results = std::exchange(results_, {});
    write_document(results, state);
}

}  // namespace runner
