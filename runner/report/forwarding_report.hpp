#pragma once
// A report that hands every operation to several reports, in the order they were given, so that
// the run loop talks to one report however many outputs a run has. A report that raises stops the
// operation there: the reports after it do not see it.

#include <memory>
#include <vector>

#include "runner/report/report.hpp"

namespace runner {

class ForwardingReport final : public Report {
public:
    explicit ForwardingReport(std::vector<std::unique_ptr<Report>> reports);

    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
    void case_start(const RegistryEntry& entry) override;
    void case_timeout(const RegistryEntry& entry) override;
    void case_result(const CaseResult& result, const RunState& state) override;
    void run_finish(const RunState& state) override;
    // Whether any of the reports reads it.
    bool reads_output_at_finish(ResultKind kind, const RunState& state) const override;

    void discovery_start() override;
    void case_discovered(const RegistryEntry& entry, std::string_view kind_word) override;
    void discovery_finish(const ListingCounts& counts) override;

private:
    std::vector<std::unique_ptr<Report>> reports_;
};

}  // namespace runner
