#pragma once
// Quoting for the shell: a pipeline case's command text, and a run as a line a person can paste.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "golden/platform/command.hpp"

namespace golden {

// `text` as one word of a shell command: as it is when the shell reads it as itself, otherwise in
// single quotes.
std::string shell_word(std::string_view text);

// "NAME=VALUE ... PROGRAM ARGUMENT ... [< INPUT_FILE]", each part a shell word: the command's
// environment overrides, program and arguments.
std::string shell_line(const platform::Command& command,
                       const std::optional<std::filesystem::path>& input_file = {});

}  // namespace golden
