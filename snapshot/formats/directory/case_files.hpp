#pragma once
// The text files of a data case, read into what they describe. They come from the user's
// checkout: every reader accepts any bytes and says where a file goes wrong. Every reader refuses
// a line that ends with a carriage return, which a file saved with CRLF line ends would otherwise
// slip into every value.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "snapshot/compare/file_problem.hpp"
#include "snapshot/compare/masking.hpp"

namespace golden {

// The lines of a file whose lines stand for texts: a line that starts with `"` is a JSON string
// (so a text can hold a line feed or start with `"`), any other line is the text itself.
std::variant<std::vector<std::string>, FileProblem> parse_lines(std::string_view text);

// The line (without its line feed) that parse_lines reads back as `text`: the text itself, or a
// JSON string when it holds a line feed, ends with a carriage return or starts with `"`. A text
// with a NUL byte has no such line: its line is refused.
std::string line_for(std::string_view text);

using Arguments = std::vector<std::string>;

// `args`: one argument a line, as parse_lines reads it, runs separated by a line `---`; an empty
// file is one run without arguments. The JSON line `"---"` is the argument `---`.
std::variant<std::vector<Arguments>, FileProblem> parse_args(std::string_view text);

// One line of `env`: NAME=VALUE sets the variable, NAME alone removes it.
struct EnvironmentLine {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const EnvironmentLine&) const = default;
};

using EnvironmentLines = std::vector<EnvironmentLine>;

// `env`: NAME=VALUE and NAME lines.
std::variant<EnvironmentLines, FileProblem> parse_env(std::string_view text);

// `redactions`: lines `[TOKEN] REGEX`. The patterns are compiled where they are used.
std::variant<std::vector<RedactionLine>, FileProblem> parse_redactions(std::string_view text);

// One line of `requires`: what a case needs of the machine it runs on.
struct Requirement {
    enum class Kind { program, variable };
    Kind kind;
    std::string name;

    bool operator==(const Requirement&) const = default;
};

// `requires`: lines `program NAME` (the rest of the line, any bytes) and `variable NAME`.
std::variant<std::vector<Requirement>, FileProblem> parse_requires(std::string_view text);

}  // namespace golden
