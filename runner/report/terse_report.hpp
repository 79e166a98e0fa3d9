#pragma once
// The terse console report: one marker per passed or ignored case, a line per failure, and the
// terse listing.

#include <cstdint>
#include <string>

#include "runner/report/output.hpp"
#include "runner/report/report.hpp"

namespace runner {

class TerseReport final : public Report {
public:
    // The terse text is the same in the serial and the parallel style.
    TerseReport(Sink& out, bool colour);

    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
    void case_timeout(const RegistryEntry& entry) override;
    void case_result(const CaseResult& result, const RunState& state) override;
    void run_finish(const RunState& state) override;
    bool reads_output_at_finish(ResultKind kind, const RunState& state) const override;

    void case_discovered(const RegistryEntry& entry, std::string_view kind_word) override;

private:
    void write_marker(const std::string& painted_marker);
    void write_result_line(const RegistryEntry& entry, const std::string& painted_word);

    Sink& out_;
    bool colour_;
    std::uint64_t total_ = 0;
    std::uint64_t completed_ = 0;  // markers and result lines written so far
    std::uint64_t column_ = 0;     // markers on the current line
};

}  // namespace runner
