#pragma once
// Reading the command line and the runner's environment variables into a run configuration.

#include <span>
#include <string>
#include <variant>

#include "runner/settings/config.hpp"
#include "runner/settings/environment.hpp"

namespace runner {

struct HelpRequested {};

using ParseOutcome = std::variant<RunConfiguration, HelpRequested, CommandLineError>;

// `arguments` excludes the program name. Bad values in the time variables or the shuffle-seed
// variable stop the runner through `fail`; nothing is written otherwise (the `--logfile`
// warning is the caller's, after a successful parse).
ParseOutcome parse_command_line(std::span<const std::string> arguments,
                                const Environment& environment);

}  // namespace runner
