#pragma once
// Running a selection of cases on worker threads, and walking a selection for a listing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runner/settings/config.hpp"
#include "runner/registry.hpp"
#include "runner/report/report.hpp"

namespace runner {

// Settings of the execution that users never change; tests shorten them.
struct ExecutionClock {
    // How long a case runs in the parallel style before its timeout notice.
    std::chrono::nanoseconds timeout_notice_after = std::chrono::seconds(60);
    // How long, at most, a result waits to be reported in the parallel style when its case's thread
    // has started the next case: such a thread leaves the coordinating thread asleep, since nothing
    // waits on it, and the results it gathers meanwhile are reported together.
    std::chrono::nanoseconds report_delay = std::chrono::milliseconds(20);
    // The system clock, read when a shuffle seed is drawn.
    std::function<std::chrono::system_clock::time_point()> system_now = [] {
        return std::chrono::system_clock::now();
    };
};

// Runs the selection that `config` makes of `registry`, reporting to `report` with at most
// `thread_count` cases at once. Returns whether no case failed. Raises OutputError when the report
// cannot be written, and Failure when the runner stops.
bool run_selection(const RunConfiguration& config, Registry registry, Report& report,
                   std::uint64_t thread_count, const ExecutionClock& clock = {});

// Lists the selection that `config` makes of `registry`. Raises OutputError like a run.
void list_selection(const RunConfiguration& config, Registry registry, Report& report);

}  // namespace runner
