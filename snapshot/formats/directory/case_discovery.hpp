#pragma once
// A suite's registry at run time: its compiled cases and the cases described as data that its
// golden directory holds today, in ascending byte order of name.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "golden/runner/registry.hpp"
#include "snapshot/formats/directory/data_case.hpp"

namespace golden {

class SuiteCases {
public:
    // Every entry of `cases_dir` whose name does not start with "." is a data case, a malformed
    // one included: it fails when it runs, saying why. A data case named like a compiled case
    // makes that case fail. The error line's text when `cases_dir` exists but cannot be listed.
    // Each data case runs `tool`.
    static std::variant<SuiteCases, std::string> discover(runner::Registry compiled,
                                                          const ToolProfile& tool,
                                                          const std::filesystem::path& cases_dir);

    runner::Registry registry() const { return entries_; }
    // The data case of that name, or nullptr.
    const DataCase* data_case(std::string_view name) const;

private:
    // The entries point into the data cases: both are made once and never change.
    std::vector<DataCase> data_cases_;
    std::vector<runner::RegistryEntry> entries_;
};

}  // namespace golden
