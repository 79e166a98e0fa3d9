#pragma once
// A case described by data: a directory of the golden directory's `cases/` holding the tool's runs
// and, under `expected/`, the whole of what the last run must do: exit code, standard output,
// standard error and the home it leaves.

#include <filesystem>
#include <optional>
#include <string>

#include "snapshot/tool/tool_profile.hpp"

namespace golden {

struct DataCase {
    const ToolProfile* tool = nullptr;  // what runs
    std::string name;                 // golden_<directory name>
    std::string directory;            // the case's directory; a path object costs more to keep
    std::string source_file;          // where its notices point: its `args`, from the project root
    // Why the case cannot run, known when the suite starts: it fails with it.
    std::optional<std::string> problem;
    // What this machine lacks that the case requires: it is ignored with this message.
    std::optional<std::string> unmet_requirement;
};

// Runs the case's runs in a fresh home and compares the last one with the expectations (in update
// mode, writes what differs); a difference or a malformed file fails the case at its `args`.
void run_data_case(const DataCase& data_case);

}  // namespace golden
