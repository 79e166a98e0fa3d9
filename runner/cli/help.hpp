#pragma once
// The help text, built from the option table.

#include <string>
#include <string_view>

namespace runner {

// The whole help text, ending with a single line feed. `program_name` is the first process
// argument as given, or "..." when the process has no arguments at all.
std::string help_text(std::string_view program_name);

}  // namespace runner
