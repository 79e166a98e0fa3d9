#pragma once
// Golden files as update mode reads and writes them: the one writer for files, links and trees.
// Every write goes to a fresh name in the target's directory and is renamed into place, so nothing
// is replaced by a part, and no temporary replaces what it did not make; below an open directory,
// no symbolic link is ever followed. Each write is recorded for the end of the run.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "golden/platform/directory.hpp"
#include "golden/runner/source_position.hpp"
#include "snapshot/compare/home_tree.hpp"

namespace golden {

// "Failed to read PATH: DESCRIPTION", as every failed read of a golden or case file says.
std::string read_error(const std::filesystem::path& path, std::string_view description);

// Gives the golden file at `path`, and the directories above it that are missing, the content
// `bytes` at once; a failure fails the case at `where`.
void write_golden_file(const std::filesystem::path& path, std::string_view bytes,
                       runner::SourcePosition where);
// The same for the entry `name` of the open `directory`.
void write_golden_file(const platform::Directory& directory, std::string_view name,
                       std::string_view bytes, runner::SourcePosition where);

// Makes the tree below `top`, which now holds `existing`, hold `wanted`: files and links are
// replaced at once, entries that are not wanted are removed with the directories they leave empty,
// and what already matches is not touched. Nothing outside `top` is written or removed, whatever
// links the tree holds. Each path changed is recorded; a failure fails the case at `where`.
void write_golden_tree(const platform::Directory& top, const Tree& existing, const Tree& wanted,
                       runner::SourcePosition where);
// The same without recording, giving the paths it changed or the error that stopped it.
std::variant<std::vector<std::string>, std::string> update_tree(const platform::Directory& top,
                                                                const Tree& existing,
                                                                const Tree& wanted);

// Whether the golden file already holds this exit code, or these bytes; an unreadable file does
// not.
bool holds_exit_code(const std::filesystem::path& path, std::int32_t code);
bool holds_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace golden
