#pragma once
// The eight operations through which a run or a listing is reported, and the question which kept
// outputs a report reads when the run finishes. Each format implements them in a class of its own
// and overrides only the operations it writes for; the execution code knows only this interface. A
// failed write raises OutputError (see output.hpp).

#include <cstdint>
#include <optional>
#include <string_view>

#include "runner/registry.hpp"
#include "runner/report/run_state.hpp"

namespace runner {

struct ListingCounts {
    std::uint64_t tests = 0;
    std::uint64_t benchmarks = 0;
    std::uint64_t ignored = 0;
};

class Report {
public:
    virtual ~Report() = default;

    virtual void run_start(std::uint64_t /*case_count*/,
                           std::optional<std::uint64_t> /*shuffle_seed*/) {}
    virtual void case_start(const RegistryEntry& /*entry*/) {}
    virtual void case_timeout(const RegistryEntry& /*entry*/) {}
    // The counters of `state` do not yet include `result`.
    virtual void case_result(const CaseResult& /*result*/, const RunState& /*state*/) {}
    virtual void run_finish(const RunState& /*state*/) {}
    // Whether run_finish reads the output (and message) of a result of `kind` from `state`. The
    // run keeps only what some report reads there; a report that does not say reads it all.
    virtual bool reads_output_at_finish(ResultKind /*kind*/, const RunState& /*state*/) const {
        return true;
    }

    virtual void discovery_start() {}
    virtual void case_discovered(const RegistryEntry& /*entry*/, std::string_view /*kind_word*/) {}
    virtual void discovery_finish(const ListingCounts& /*counts*/) {}
};

}  // namespace runner
