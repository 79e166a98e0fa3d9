#pragma once
// What the readable diff adds to a failing check: what a person needs to judge the mismatch.

#include <filesystem>
#include <optional>
#include <string_view>

#include "golden/platform/process.hpp"

namespace golden {

// Prints into the case output where the expectation lives, how the tool ended when a signal ended
// it, the diff of the two outputs when the standard output differs, and what the tool said on
// standard error.
void print_mismatch(const std::filesystem::path& path, const platform::CapturedOutput& output,
                    std::optional<std::string_view> expected_stdout = std::nullopt);

}  // namespace golden
