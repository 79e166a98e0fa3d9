#pragma once
// The golden files that update mode wrote during the run. They are told once the runner's report
// is done, each on a line of its own, so that no line lands inside the report's rows.

#include <filesystem>

namespace golden {

// Notes that the file at `path` was written (or, below a data case's expected home, removed).
void record_update(const std::filesystem::path& path);

// On standard error: "updated PATH" for each recorded file, in the order they were written, then
// "updated N golden files"; nothing when none was. The suite's afterword.
void tell_updates();

}  // namespace golden
