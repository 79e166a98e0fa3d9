#pragma once
// The eight operations through which a run or a listing is reported. Each format implements them
// in a class of its own; the execution code knows only this interface. A failed write raises
// OutputError (see output.hpp).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/registry.hpp"

namespace runner {

enum class ResultKind { ok, failed, failed_with_message, ignored, benchmark, time_limit_exceeded };

struct CaseResult {
    RegistryEntry entry;  // as the selection left it
    ResultKind kind = ResultKind::ok;
    std::string message;                            // with failed_with_message
    std::optional<std::chrono::nanoseconds> duration;  // only when the run is timed
    std::string output;                             // captured bytes, failure notice included
};

struct EntryOutput {
    RegistryEntry entry;
    std::string output;
};

struct RunState {
    std::uint64_t total = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::uint64_t ignored = 0;
    std::uint64_t measured = 0;
    std::uint64_t filtered_out = 0;
    std::vector<EntryOutput> passes;
    std::vector<EntryOutput> failures;
    std::vector<EntryOutput> ignores;
    std::vector<EntryOutput> time_failures;
    std::chrono::nanoseconds run_duration{0};
    bool show_output = false;
};

struct ListingCounts {
    std::uint64_t tests = 0;
    std::uint64_t benchmarks = 0;
    std::uint64_t ignored = 0;
};

class Report {
public:
    virtual ~Report() = default;

    virtual void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) = 0;
    virtual void case_start(const RegistryEntry& entry) = 0;
    virtual void case_timeout(const RegistryEntry& entry) = 0;
    // The counters of `state` do not yet include `result`.
    virtual void case_result(const CaseResult& result, const RunState& state) = 0;
    // Returns whether no case failed.
    virtual bool run_finish(const RunState& state) = 0;

    virtual void discovery_start() = 0;
    virtual void case_discovered(const RegistryEntry& entry, std::string_view kind_word) = 0;
    virtual void discovery_finish(const ListingCounts& counts) = 0;
};

}  // namespace runner
