#pragma once
// The process's own command line, as the program was started with it.

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The arguments the process was started with, program name first (empty when there were none);
// nullopt where the platform does not hand them over at start-up.
std::optional<std::vector<std::string>> process_arguments();

}  // namespace platform
