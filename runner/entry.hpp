#pragma once
// The runner's entry: a suite's main hands it the registry, and it does the rest.

#include "registry.hpp"

namespace runner {

// Reads the process's command line and environment, then prints the help text, lists the
// selection, or runs it. Returns when that succeeded; ends the process with status 101 otherwise.
void run_tests(Registry registry);

}  // namespace runner
