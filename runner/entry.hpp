#pragma once
// The runner's entry: a suite's main hands it the registry, and it does the rest.

#include <span>
#include <string>

#include "runner/cli/environment.hpp"
#include "runner/execution/execution.hpp"
#include "runner/report/output.hpp"
#include "runner/registry.hpp"

namespace runner {

inline constexpr int failure_status = 101;

// Reads the process's command line and environment, then prints the help text, lists the
// selection, or runs it. Returns when that succeeded; ends the process with status 101 otherwise.
void run_tests(Registry registry);

struct Streams {
    Sink& out;
    Sink& err;
    bool out_is_terminal = false;
};

// The same with everything given: `arguments` starts with the program name. Returns the exit
// status instead of ending the process.
int run_tests(Registry registry, std::span<const std::string> arguments,
              const Environment& environment, Streams streams, const ExecutionClock& clock = {});

}  // namespace runner
