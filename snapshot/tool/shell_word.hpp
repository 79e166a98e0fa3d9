#pragma once
// Quoting for the shell: a pipeline case's command text, and a run as a line a person can paste.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "golden/platform/command.hpp"

namespace golden {

// `text` as one word of a shell command, which bash reads back to the same bytes: as it is when
// the shell reads it as itself, in single quotes when it is well-formed UTF-8 without control
// characters, otherwise in bash's $'...' form with octal escapes for those characters and for the
// bytes that are no UTF-8, so that the line survives being shown and pasted. (No argument holds
// a NUL byte, which no form can pass.)
std::string shell_word(std::string_view text);

// "[cd DIRECTORY && ][env -u NAME ... ]NAME=VALUE ... PROGRAM ARGUMENT ... [< INPUT_FILE]", each
// part a shell word: the command's working directory, removed variables, environment overrides,
// program and arguments.
std::string shell_line(const platform::Command& command,
                       const std::optional<std::filesystem::path>& input_file = {});

}  // namespace golden
