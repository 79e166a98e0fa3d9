#pragma once
// The tool's commands as one table that both dispatch and the usage text read.

#include <span>
#include <string_view>

namespace vask {

using Arguments = std::span<const std::string_view>;

struct CommandEntry {
    std::string_view name;
    std::string_view synopsis;  // the arguments after the name
    std::string_view summary;
    // Runs the command with the arguments after its name and returns the exit status.
    // Throws UsageError for a wrong invocation and other exceptions for failures.
    int (*run)(Arguments arguments);
};

std::span<const CommandEntry> command_table();

}  // namespace vask
