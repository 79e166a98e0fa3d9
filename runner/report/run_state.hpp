#pragma once
// A case's result and the state of a run as the run loop keeps it and hands it to reports.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/failure.hpp"
#include "runner/registry.hpp"

namespace runner {

enum class ResultKind { ok, failed, failed_with_message, ignored, benchmark, time_limit_exceeded };

struct CaseResult {
    RegistryEntry entry;  // as the selection left it
    ResultKind kind = ResultKind::ok;
    std::string message;                            // with failed_with_message
    std::optional<std::chrono::nanoseconds> duration;  // only when the run is timed
    std::string output;                             // captured bytes, failure notice included
    // What the failure found to differ, when it said; reports see it as the case finishes, and
    // the run state does not keep it.
    std::vector<Mismatch> mismatches = {};
};

struct EntryOutput {
    RegistryEntry entry;
    std::string output;
};

// A recorded result in the order of arrival, for reports that write every result when the run
// finishes. Its entry, output and message lie in the list of its kind, at `place`.
struct Arrival {
    ResultKind kind = ResultKind::ok;
    std::size_t place = 0;
    std::size_t captured_size = 0;  // of the kept output, before the note
    std::optional<std::chrono::nanoseconds> duration;
};

struct RunState {
    std::uint64_t total = 0;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::uint64_t ignored = 0;
    std::uint64_t measured = 0;
    std::uint64_t filtered_out = 0;
    // Each result is kept once, in the list of its kind; a failure with a message carries it as a
    // note after its output.
    std::vector<EntryOutput> passes;
    std::vector<EntryOutput> failures;
    std::vector<EntryOutput> ignores;
    std::vector<EntryOutput> time_failures;
    std::vector<EntryOutput> benchmarks;
    std::vector<Arrival> arrivals;
    std::chrono::nanoseconds run_duration{0};
    bool show_output = false;

    // Counts `result` and keeps it. Its output and message are kept only with `keep_output`: an
    // output that no report will show is let go here rather than held to the end of the run.
    void record(CaseResult result, bool keep_output = true);

    // An arrival's entry, its output as captured (without the note) and its message; the output
    // and the message are empty where they were not kept.
    const RegistryEntry& entry_of(const Arrival& arrival) const;
    std::string_view captured_output_of(const Arrival& arrival) const;
    std::string_view message_of(const Arrival& arrival) const;
};

}  // namespace runner
