#pragma once
// The event stream: one JSON object per line for every step of a run or a listing. Each line is
// built whole and goes out in one write, so lines are never split; the report keeps no state.

#include "runner/report/output.hpp"
#include "runner/report/report.hpp"

namespace runner {

class JsonReport final : public Report {
public:
    // With `show_output` the result events of passing cases carry their output as well.
    JsonReport(Sink& out, bool show_output);

    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
    void case_start(const RegistryEntry& entry) override;
    void case_timeout(const RegistryEntry& entry) override;
    void case_result(const CaseResult& result, const RunState& state) override;
    void run_finish(const RunState& state) override;
    // Outputs go out with their results.
    bool reads_output_at_finish(ResultKind, const RunState&) const override { return false; }

    void discovery_start() override;
    void case_discovered(const RegistryEntry& entry, std::string_view kind_word) override;
    void discovery_finish(const ListingCounts& counts) override;

private:
    Sink& out_;
    bool show_output_;
};

}  // namespace runner
