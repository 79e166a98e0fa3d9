#pragma once
// The runner's entry: a suite's main hands it the registry, and it does the rest.

#include "../registry.hpp"

namespace runner {

// What a suite adds once the runner is done and its reports are written, whatever the verdict:
// for example lines of its own on standard error, below the report.
using Afterword = void (*)();

// Reads the command line as `main` received it (`argc` and `argv`, the program's name first) and
// the environment, then prints the help text, lists the selection, or runs it, and calls
// `afterword` when one is given. Returns when that succeeded; ends the process with status 101
// otherwise.
// Call it before the process starts any thread: it may split the process (see adopt_orphans).
void run_tests(int argc, char* argv[], Registry registry, Afterword afterword = nullptr);

}  // namespace runner
