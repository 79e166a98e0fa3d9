#pragma once
// The whole of one invocation with everything given, so that tests can drive it: the command line,
// the environment, the two output streams and the clock.

#include <span>
#include <string>

#include "runner/settings/environment.hpp"
#include "runner/execution/execution.hpp"
#include "runner/registry.hpp"
#include "runner/report/output.hpp"

namespace runner {

// The exit status of a run in which something failed or was refused.
inline constexpr int failure_status = 101;

struct Streams {
    Sink& out;
    Sink& err;
    bool out_is_terminal = false;
};

// Prints the help text, lists the selection, or runs it; `arguments` starts with the program name.
// Returns the exit status instead of ending the process.
int invoke(Registry registry, std::span<const std::string> arguments,
              const Environment& environment, Streams streams, const ExecutionClock& clock = {});

}  // namespace runner
