#include "snapshot/formats/directory/case_files.hpp"

#include <algorithm>

namespace golden {
namespace {

// The lines of `text` without their line feeds; a last line feed ends the last line rather than
// starting an empty one.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// A NUL byte cannot reach a program's arguments or environment: it would cut the text short.
bool holds_nul(std::string_view line) { return line.find('\0') != std::string_view::npos; }

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::variant<std::vector<Arguments>, FileProblem> parse_args(std::string_view text) {
    std::vector<Arguments> runs(1);
    const auto lines = lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (holds_nul(lines[i])) return FileProblem{i + 1, "an argument cannot hold a NUL byte"};
        if (lines[i] == "---") {
            runs.emplace_back();
        } else {
            runs.back().emplace_back(lines[i]);
        }
    }
    return runs;
}

std::variant<EnvironmentLines, FileProblem> parse_env(std::string_view text) {
    EnvironmentLines variables;
    const auto lines = lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t equals = line.find('=');
        const std::string_view name = line.substr(0, equals);
        if (equals == std::string_view::npos || name.empty() || !is_name_start(name[0]) ||
            !std::ranges::all_of(name, is_name_char)) {
            return FileProblem{i + 1, "expected NAME=VALUE, with a NAME of letters, digits and _ "
                                      "that does not start with a digit"};
        }
        if (holds_nul(line)) return FileProblem{i + 1, "a value cannot hold a NUL byte"};
        variables.emplace_back(name, line.substr(equals + 1));
    }
    return variables;
}

std::variant<std::vector<RedactionLine>, FileProblem> parse_redactions(std::string_view text) {
    std::vector<RedactionLine> redactions;
    const auto lines = lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t close = line.find(']');
        if (!line.starts_with('[') || close == std::string_view::npos || close < 2 ||
            line.substr(close + 1, 1) != " " || close + 2 >= line.size()) {
            return FileProblem{i + 1, "expected [TOKEN] REGEX: a non-empty token in brackets, one "
                                      "space, and a pattern"};
        }
        redactions.push_back({std::string(line.substr(0, close + 1)),
                              std::string(line.substr(close + 2))});
    }
    return redactions;
}

}  // namespace golden
