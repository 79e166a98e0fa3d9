#pragma once
// How many cases a run may have running at once.

#include <cstdint>

#include "runner/settings/config.hpp"
#include "runner/settings/environment.hpp"

namespace runner {

// `thread_count` when given, else the threads variable, else the number of logical processors.
// Read when a run starts, never for a listing. A threads variable that is not a positive decimal
// number stops the runner through `fail`.
std::uint64_t effective_thread_count(const RunConfiguration& config,
                                     const Environment& environment);

}  // namespace runner
