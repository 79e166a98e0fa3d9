#pragma once
// Paths below a home picked out by the patterns of a user's file, such as the ones a case leaves
// out of its comparison.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "snapshot/compare/file_problem.hpp"

namespace golden {

// Glob patterns of paths relative to a home, "/" between names: `*` stands for any run of
// characters within a name (none included, a leading dot too), `**` as a whole name for any
// number of names, none included; every other character stands for itself. A pattern that
// matches a directory matches everything below it.
class PathPatterns {
public:
    // No patterns: nothing matches.
    PathPatterns() = default;

    // One pattern a line.
    static std::variant<PathPatterns, FileProblem> parse(std::string_view text);

    bool empty() const;

    // Whether `path` (relative, "/" between names, no trailing slash) or a directory above it
    // matches a pattern.
    bool matches(std::string_view path) const;

private:
    // Each pattern by its names, ending in `**` so that it takes in what lies below a match.
    std::vector<std::vector<std::string>> patterns_;
};

}  // namespace golden
