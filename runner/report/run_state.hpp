#pragma once
// A case's result and the state of a run as the run loop keeps it and hands it to reports.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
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

    // Counts `result` and keeps its entry and output in the list of its kind; a failure with a
    // message keeps the message as a note after the output.
    void record(CaseResult result);
};

}  // namespace runner
