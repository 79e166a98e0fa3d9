// A data case's files, as any bytes: `args` reads back to its own text line for line, `env` to its
// NAME=VALUE lines with valid names, `redactions` to its `[TOKEN] REGEX` lines; a refusal names
// the first line at fault. Compiled redactions never let the home's path or the project root
// through unless a token writes it back, and a pattern that matches leaves its token.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <re2/re2.h>

#include "fuzz/fuzz_support.hpp"
#include "snapshot/formats/directory/case_files.hpp"
#include "snapshot/compare/masking.hpp"

namespace {

// Long paths without brackets: no masked word can be part of them.
constexpr std::string_view home = "/tmp/case-files-fuzz/home-Wq7Zk";
constexpr std::string_view root = "/srv/case-files-fuzz/root-Jx3Vp";
// The most the masked text may grow to, so that each input takes little time; the masking's own
// limit lies above it.
constexpr std::size_t max_masked_size = 1 << 20;

// The lines as a reader of the files sees them: split at line feeds, a last line feed ending the
// last line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string_view>& lines) {
    std::string text;
    for (const std::string_view line : lines) text.append(line).append("\n");
    return text;
}

bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string_view without_last_line_feed(std::string_view text) {
    return text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
}

// A refusal at line `problem.line` leaves every line before it readable and the line itself
// refused on its own.
template <typename Parse>
void require_first_fault(Parse parse, const std::vector<std::string_view>& lines,
                         const golden::FileProblem& problem, const char* line_in_file) {
    fuzz::require(problem.line >= 1 && problem.line <= lines.size(), line_in_file);
    fuzz::require(!problem.problem.empty(), "a refusal says why");
    const auto faulty = lines.begin() + static_cast<std::ptrdiff_t>(problem.line) - 1;
    const std::vector<std::string_view> before(lines.begin(), faulty);
    fuzz::require(parse(joined(before)).index() == 0, "the lines before a refused line are read");
    const auto alone = parse(std::string(*faulty) + "\n");
    const auto* again = std::get_if<golden::FileProblem>(&alone);
    fuzz::require(again != nullptr && again->line == 1, "a refused line is refused on its own");
}

void check_args(std::string_view input, const std::vector<std::string_view>& lines) {
    const auto parsed = golden::parse_args(input);
    const auto first_nul = std::ranges::find_if(
        lines, [](std::string_view line) { return holds(line, std::string_view("\0", 1)); });
    if (const auto* problem = std::get_if<golden::FileProblem>(&parsed)) {
        fuzz::require(first_nul != lines.end() &&
                          problem->line == static_cast<std::size_t>(first_nul - lines.begin()) + 1,
                      "args: refused at its first line with a NUL byte, and only then");
        require_first_fault(golden::parse_args, lines, *problem, "args: the line is in the file");
        return;
    }
    fuzz::require(first_nul == lines.end(), "args: a NUL byte is refused");
    const auto& runs = std::get<std::vector<golden::Arguments>>(parsed);
    fuzz::require(!runs.empty(), "args: at least one run");
    std::string rebuilt;
    std::size_t line_count = runs.size() - 1;
    for (std::size_t run = 0; run < runs.size(); ++run) {
        if (run > 0) rebuilt += "---\n";
        for (const std::string& argument : runs[run]) {
            fuzz::require(argument != "---" && !holds(argument, "\n"),
                          "args: an argument is one line and no separator");
            rebuilt += argument + "\n";
        }
        line_count += runs[run].size();
    }
    fuzz::require(line_count == lines.size(), "args: every line is an argument or a separator");
    fuzz::require(without_last_line_feed(rebuilt) == without_last_line_feed(input),
                  "args: the runs, joined back, are the file");
}

bool is_name(std::string_view name) {
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    return !name.empty() && letter(name[0]) &&
           std::ranges::all_of(name, [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

void check_env(std::string_view input, const std::vector<std::string_view>& lines) {
    const auto parsed = golden::parse_env(input);
    if (const auto* problem = std::get_if<golden::FileProblem>(&parsed)) {
        require_first_fault(golden::parse_env, lines, *problem, "env: the line is in the file");
        const std::string_view line = lines[problem->line - 1];
        fuzz::require(!holds(line, "=") || !is_name(line.substr(0, line.find('='))) ||
                          holds(line, std::string_view("\0", 1)),
                      "env: only a line without a valid name or with a NUL byte is refused");
        return;
    }
    const auto& variables = std::get<golden::EnvironmentLines>(parsed);
    fuzz::require(variables.size() == lines.size(), "env: one variable a line");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [name, value] = variables[i];
        fuzz::require(is_name(name), "env: a name is letters, digits and _, not a digit first");
        fuzz::require(!holds(value, std::string_view("\0", 1)), "env: no NUL byte in a value");
        fuzz::require(name + "=" + value == lines[i], "env: NAME=VALUE is the line");
    }
}

void check_redactions(std::string_view input, const std::vector<std::string_view>& lines) {
    const auto parsed = golden::parse_redactions(input);
    if (const auto* problem = std::get_if<golden::FileProblem>(&parsed)) {
        require_first_fault(golden::parse_redactions, lines, *problem,
                            "redactions: the line is in the file");
        return;
    }
    const auto& redactions = std::get<std::vector<golden::RedactionLine>>(parsed);
    fuzz::require(redactions.size() == lines.size(), "redactions: one redaction a line");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [token, pattern] = redactions[i];
        fuzz::require(token.size() >= 3 && token.front() == '[' &&
                          token.find(']') == token.size() - 1,
                      "redactions: a token is a non-empty word in brackets");
        fuzz::require(!pattern.empty(), "redactions: a pattern is not empty");
        fuzz::require(token + " " + pattern == lines[i], "redactions: TOKEN REGEX is the line");
    }
}

std::variant<golden::Masking, golden::FileProblem> masking_of(
    std::span<const golden::RedactionLine> redactions) {
    return golden::Masking::create(std::string(home), std::string(root), redactions);
}

// The masking made of the input's lines that are redactions on their own, applied to the input
// with the home and the root written into it.
void check_masking(std::string_view input, const std::vector<std::string_view>& lines) {
    std::vector<golden::RedactionLine> redactions;
    for (const std::string_view line : lines) {
        auto parsed = golden::parse_redactions(std::string(line) + "\n");
        if (auto* redaction = std::get_if<std::vector<golden::RedactionLine>>(&parsed)) {
            redactions.push_back(std::move(redaction->front()));
        }
    }
    if (redactions.empty()) return;
    auto created = masking_of(redactions);
    if (const auto* problem = std::get_if<golden::FileProblem>(&created)) {
        fuzz::require(problem->line >= 1 && problem->line <= redactions.size(),
                      "masking: the bad pattern is one of the lines");
        const std::span<const golden::RedactionLine> all(redactions);
        fuzz::require(masking_of(all.first(problem->line - 1)).index() == 0,
                      "masking: the patterns before a bad one compile");
        const auto alone = masking_of(all.subspan(problem->line - 1, 1));
        const auto* again = std::get_if<golden::FileProblem>(&alone);
        fuzz::require(again != nullptr && again->line == 1, "masking: a bad pattern fails alone");
        return;
    }
    const std::size_t half = input.size() / 2;
    std::string text(input.substr(0, half));
    text.append(home).append(input.substr(half)).append(root).append("/").append(home);
    // A pattern that matches the empty text puts its token between every two bytes, and a later
    // pattern may match inside earlier tokens: the text can grow by a factor each redaction. Only
    // the redactions that keep it small take part.
    std::size_t bound = text.size();
    for (std::size_t i = 0; i < redactions.size(); ++i) {
        bound = bound * (redactions[i].token.size() + 1) + redactions[i].token.size();
        if (bound > max_masked_size) {
            if (i == 0) return;
            redactions.resize(i);
            created = masking_of(redactions);
            break;
        }
    }
    // Within that bound, the masking's own limit on growth (over 1 MiB) never refuses.
    const auto applied = std::get<golden::Masking>(created).apply(text);
    const auto* masked_text = std::get_if<std::string>(&applied);
    fuzz::require(masked_text != nullptr,
                  "masking: a text that grows by less than 1 MiB is masked");
    const std::string& masked = *masked_text;

    const auto written_back = [&](std::string_view path) {
        return std::ranges::any_of(
            redactions, [&](const auto& redaction) { return holds(redaction.token, path); });
    };
    fuzz::require(written_back(home) || !holds(masked, home), "masking: the home is masked");
    fuzz::require(written_back(root) || !holds(masked, root), "masking: the root is masked");

    // The last redaction applies to what the others left: where its pattern matches that, its
    // token is in the result, written as it stands.
    const std::span<const golden::RedactionLine> all(redactions);
    const auto before_last = masking_of(all.first(all.size() - 1));
    const std::string left =
        std::get<std::string>(std::get<golden::Masking>(before_last).apply(text));
    re2::RE2::Options options;
    options.set_log_errors(false);
    const re2::RE2 last(redactions.back().pattern, options);
    if (re2::RE2::PartialMatch(left, last)) {
        fuzz::require(holds(masked, redactions.back().token),
                      "masking: a pattern that matches leaves its token");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = lines_of(input);
    check_args(input, lines);
    check_env(input, lines);
    check_redactions(input, lines);
    check_masking(input, lines);
    return 0;
}
