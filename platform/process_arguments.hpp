#pragma once
// The process's own command line, as the operating system recorded it.

#include <string>
#include <vector>

namespace platform {

// The arguments the process was started with, program name first; empty when there were none.
std::vector<std::string> process_arguments();

}  // namespace platform
