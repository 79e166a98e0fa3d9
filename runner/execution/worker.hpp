#pragma once
// The worker steps of one case: capture its output, time it, call it and judge the outcome.

#include <optional>
#include <string_view>

#include "runner/settings/config.hpp"
#include "runner/registry.hpp"
#include "runner/report/run_state.hpp"

namespace runner {

// What a worker needs of the run configuration; small enough to copy into every worker.
struct CaseSettings {
    bool capture = true;
    std::optional<TimeLimits> time_limits;
    bool backtrace = false;
    bool colour = false;  // the report is coloured, and so may be the case's output
};

// Runs `entry`'s function on the calling thread and returns its judged result; the case's failure
// notices name the thread `thread_name`.
CaseResult run_case(const RegistryEntry& entry, const CaseSettings& settings,
                    std::string_view thread_name);

}  // namespace runner
