#pragma once
// The text files of a data case, read into what they describe. They come from the user's
// checkout: every reader accepts any bytes and says where a file goes wrong.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "snapshot/compare/masking.hpp"

namespace golden {

using Arguments = std::vector<std::string>;

// `args`: one argument a line, runs separated by a line `---`; an empty file is one run without
// arguments.
std::variant<std::vector<Arguments>, FileProblem> parse_args(std::string_view text);

using EnvironmentLines = std::vector<std::pair<std::string, std::string>>;

// `env`: NAME=VALUE lines.
std::variant<EnvironmentLines, FileProblem> parse_env(std::string_view text);

// `redactions`: lines `[TOKEN] REGEX`. The patterns are compiled where they are used.
std::variant<std::vector<RedactionLine>, FileProblem> parse_redactions(std::string_view text);

}  // namespace golden
