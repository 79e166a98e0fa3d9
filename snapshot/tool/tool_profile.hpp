#pragma once
// What the engine knows of the tool under test: all of it comes from the suite, which hands one
// profile to every case, compiled or described as data. The engine names no tool of its own.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "snapshot/tool/case_home.hpp"

namespace golden {

using EnvironmentOverrides = std::vector<std::pair<std::string, std::string>>;

struct ToolProfile {
    // How run lines and messages name the program: its command name.
    std::string name;
    // Below the project root: the tool's default path and the golden directory, whose `cases/`
    // holds the cases described as data.
    std::filesystem::path default_program;
    std::filesystem::path golden_directory;
    // The variables set on every run of `program` in `home`.
    EnvironmentOverrides (*environment)(const std::filesystem::path& home,
                                        const std::filesystem::path& program) = nullptr;
    // A fresh home holding what the suite writes into every one; a failure fails the case.
    CaseHome (*make_home)() = nullptr;
};

}  // namespace golden
