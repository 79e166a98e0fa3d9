#pragma once
// Update mode: a golden file that disagrees with the run takes the run's output, unless the run
// says nothing of what the tool does.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "golden/platform/process.hpp"
#include "golden/runner/source_position.hpp"

namespace golden {

// "6 (SIGABRT)"
std::string signal_text(int signal);

// Why this run's outcome must not become the expected behaviour: a tool that was stopped,
// crashed, or whose output was cut off says nothing of what the tool does. Empty when it may.
std::optional<std::string> not_recordable(const platform::CapturedOutput& output);

// Gives the golden file at `path`, and the directories above it that are missing, the content
// `bytes` at once, and records that for the end of the run; a failure fails the case at `where`.
void write_golden_file(const std::filesystem::path& path, std::string_view bytes,
                       runner::SourcePosition where);

// Writes `bytes` as write_golden_file does and records that for the end of the run,
// when the user sees it whatever the report and whether or not case output is shown; returns
// true, the check being done. A run that cannot be recorded leaves the file as it is,
// says why in the case output, and returns false: the check goes on.
bool update_golden_file(const std::filesystem::path& path, std::string_view bytes,
                        const platform::CapturedOutput& output, runner::SourcePosition where);

// Whether the golden file already holds this exit code, or these bytes; an unreadable file does
// not.
bool holds_exit_code(const std::filesystem::path& path, std::int32_t code);
bool holds_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace golden
