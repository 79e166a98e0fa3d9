#pragma once
// The pretty console report: one line per case, and the pretty listing.

#include <optional>
#include <string>

#include "runner/settings/config.hpp"
#include "runner/report/output.hpp"
#include "runner/report/report.hpp"

namespace runner {

class PrettyReport final : public Report {
public:
    // In the serial style a case line is started at case_start and finished at case_result; in the
    // parallel style it is written whole at case_result. Durations are shown only when the run
    // has `time_limits`, and they colour them.
    PrettyReport(Sink& out, bool parallel, bool colour, std::optional<TimeLimits> time_limits);

    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
    void case_start(const RegistryEntry& entry) override;
    void case_timeout(const RegistryEntry& entry) override;
    void case_result(const CaseResult& result, const RunState& state) override;
    void run_finish(const RunState& state) override;
    bool reads_output_at_finish(ResultKind kind, const RunState& state) const override;

    void case_discovered(const RegistryEntry& entry, std::string_view kind_word) override;
    void discovery_finish(const ListingCounts& counts) override;

private:
    std::string result_word(const CaseResult& result) const;
    std::string duration_suffix(const CaseResult& result) const;

    Sink& out_;
    bool parallel_;
    bool colour_;
    std::optional<TimeLimits> time_limits_;
};

}  // namespace runner
