#include "snapshot/compare/path_pattern.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace golden {
namespace {

constexpr std::string_view any_names = "**";

std::vector<std::string_view> names_of(std::string_view path) {
    std::vector<std::string_view> names;
    if (path.empty()) return names;
    while (true) {
        const std::size_t slash = path.find('/');
        names.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return names;
        path.remove_prefix(slash + 1);
    }
}

// What keeps `line` from being a pattern, if anything.
std::optional<std::string> problem_of(std::string_view line) {
    if (line.ends_with('\r')) {
        return "the line ends with a carriage return: save the file with plain line feeds";
    }
    if (line.find('\0') != std::string_view::npos) return "a pattern cannot hold a NUL byte";
    if (line.empty()) return "an empty line: write one pattern a line";
    if (line.starts_with('/')) return "the pattern starts with /: patterns are relative to the home";
    if (line.ends_with('/')) {
        return "the pattern ends with /: a pattern that names a directory covers what lies below "
               "it without one";
    }
    for (const std::string_view name : names_of(line)) {
        if (name.empty()) return "an empty name between two / in the pattern";
        if (name == "." || name == "..") {
            return "a name . or .. in the pattern: write the path without it";
        }
        if (name != any_names && name.find(any_names) != std::string_view::npos) {
            return "** in the pattern is not a whole name: it stands for whole names only, as in "
                   "a/**/b";
        }
    }
    return std::nullopt;
}

// Whether all of `text` matches `pattern`, where an item for which `is_star` holds stands for any
// run of items and any other for one item that `same` accepts. A later star takes up whatever an
// earlier one could, so fitting each part between stars at its earliest place is never wrong: on
// a mismatch only the last star takes one more item. That bounds the time by the product of the
// lengths, where trying every split would grow exponentially with the stars.
template <typename Pattern, typename Text, typename IsStar, typename Same>
bool glob(const Pattern& pattern, const Text& text, IsStar is_star, Same same) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::optional<std::size_t> star;
    std::size_t star_taken = 0;  // where the text after the last star's items starts
    while (t < text.size()) {
        if (p < pattern.size() && is_star(pattern[p])) {
            star = p++;
            star_taken = t;
        } else if (p < pattern.size() && same(pattern[p], text[t])) {
            ++p;
            ++t;
        } else if (star) {
            p = *star + 1;
            t = ++star_taken;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && is_star(pattern[p])) ++p;
    return p == pattern.size();
}

bool name_matches(std::string_view pattern, std::string_view name) {
    return glob(
        pattern, name, [](char c) { return c == '*'; }, [](char a, char b) { return a == b; });
}

}  // namespace

std::variant<PathPatterns, FileProblem> PathPatterns::parse(std::string_view text) {
    PathPatterns patterns;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++number;
        if (auto problem = problem_of(line)) return FileProblem{number, std::move(*problem)};
        auto& names = patterns.patterns_.emplace_back();
        for (const std::string_view name : names_of(line)) names.emplace_back(name);
        if (names.back() != any_names) names.emplace_back(any_names);
    }
    return patterns;
}

bool PathPatterns::empty() const { return patterns_.empty(); }

bool PathPatterns::matches(std::string_view path) const {
    const std::vector<std::string_view> names = names_of(path);
    return std::ranges::any_of(patterns_, [&](const std::vector<std::string>& pattern) {
        return glob(
            pattern, names, [](const std::string& name) { return name == any_names; },
            name_matches);
    });
}

}  // namespace golden
