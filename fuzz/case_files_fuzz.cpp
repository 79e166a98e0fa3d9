// A data case's files, as any bytes. Every reader refuses a line that ends with a carriage return,
// and a refusal names the first line at fault. Lines of texts read back to the same texts when
// written again, and any bytes without NUL are a text that its line reads back as. `args` reads to
// its lines as texts, `---` lines between runs; `env` to its NAME=VALUE and NAME lines with valid
// names; `redactions` to its `[TOKEN] REGEX` lines; `requires` to its `program NAME` and
// `variable NAME` lines. Path patterns match as a plain search over every split would, a literal
// path matches itself and what lies below it alone, and `**` matches everything. Compiled
// redactions never let the home's path or the project root through unless a token writes it back,
// and a pattern that matches leaves its token.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <re2/re2.h>

#include "fuzz/fuzz_support.hpp"
#include "snapshot/formats/directory/case_files.hpp"
#include "snapshot/compare/masking.hpp"
#include "snapshot/compare/path_pattern.hpp"

namespace {

// Long paths without brackets: no masked word can be part of them.
constexpr std::string_view home = "/tmp/case-files-fuzz/home-Wq7Zk";
// Neither path contains the other, so masking one leaves the other whole.
constexpr std::string_view root = "/srv/case-files-fuzz/root-Jx3Vp";
// The most the masked text may grow to, so that each input takes little time; the masking's own
// limit lies above it.
constexpr std::size_t max_masked_size = 1 << 20;

// The lines as a reader of the files sees them: split at line feeds, a last line feed ending the
// last line.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, which must outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further line feed, find gives npos and min turns it into the end of the text.
        // So "a\nb" and "a\nb\n" both give two lines, "\n" gives one empty line and an empty text
        // gives none.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Puts a line feed after every line, the last one too, so that lines_of gives the same lines back,
// empty ones included.
std::string joined(const std::vector<std::string_view>& lines) {
    std::string text;
    for (const std::string_view line : lines) text.append(line).append("\n");
    return text;
}

bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A refusal at line `problem.line` leaves every line before it readable and the line itself
// refused on its own.
template <typename Parse>
void require_first_fault(Parse parse, const std::vector<std::string_view>& lines,
                         const golden::FileProblem& problem, const char* line_in_file) {
    // Line numbers count from 1. This check has to come first, since the iterator arithmetic below
    // relies on the number being in range.
    fuzz::require(problem.line >= 1 && problem.line <= lines.size(), line_in_file);
    fuzz::require(!problem.problem.empty(), "a refusal says why");
    const auto faulty = lines.begin() + static_cast<std::ptrdiff_t>(problem.line) - 1;
    const std::vector<std::string_view> before(lines.begin(), faulty);
    // Index 0 is the parsed result, the other alternative the refusal. When the first line is at
    // fault the text is empty, so a reader must accept an empty file as well.
    fuzz::require(parse(joined(before)).index() == 0, "the lines before a refused line are read");
    const auto alone = parse(std::string(*faulty) + "\n");
    const auto* again = std::get_if<golden::FileProblem>(&alone);
    // The refusal may depend only on the line itself, not on what stood before it, and its number
    // starts again from 1.
    fuzz::require(again != nullptr && again->line == 1, "a refused line is refused on its own");
}

// The length is given because a view made from the literal alone would stop at the NUL and be
// empty, and an empty part is found in every text.
constexpr std::string_view nul("\0", 1);

bool ends_with_cr(std::string_view line) { return line.ends_with('\r'); }
bool holds_nul(std::string_view text) { return holds(text, nul); }

// A reader refuses a file at the first line `bad` holds for, and only when there is one.
template <typename Parsed, typename Bad>
void require_refused_at_first(const Parsed& parsed, const std::vector<std::string_view>& lines,
                              Bad bad, const char* what) {
    const auto first = std::ranges::find_if(lines, bad);
    const auto* problem = std::get_if<golden::FileProblem>(&parsed);
    fuzz::require(first == lines.end()
                      ? problem == nullptr
                      : problem != nullptr &&
                            problem->line == static_cast<std::size_t>(first - lines.begin()) + 1,
                  what);
}

// Gives nullopt for a refused file, so a comparison with expected texts fails on a refusal without
// a separate check.
std::optional<std::vector<std::string>> read_back(std::string_view file) {
    auto parsed = golden::parse_lines(file);
    if (auto* texts = std::get_if<std::vector<std::string>>(&parsed)) return std::move(*texts);
    return std::nullopt;
}

// The text of one line, when it stands for one.
std::optional<std::string> text_of(std::string_view line) {
    // The added line feed makes an empty line count: "\n" is one empty text, whereas an empty file
    // would hold no text at all.
    auto texts = read_back(std::string(line) + "\n");
    if (!texts) return std::nullopt;
    fuzz::require(texts->size() == 1, "lines: one line is one text");
    return std::move(texts->front());
}

void check_lines(std::string_view input, const std::vector<std::string_view>& lines) {
    // A text with a NUL byte has no line that stands for it, so the round trip is asked only of
    // other inputs. Here the whole input, line feeds included, is one text.
    if (!holds_nul(input)) {
        const std::string line = golden::line_for(input);
        fuzz::require(!holds(line, "\n") && !ends_with_cr(line),
                      "line_for: one line without a carriage return at its end");
        // The quoted form is allowed only where the plain one would be misread: a line feed would
        // split the text, a carriage return at the end would be refused, and a leading quote would
        // start a JSON string.
        fuzz::require(line == input || holds(input, "\n") || ends_with_cr(input) ||
                          input.starts_with('"'),
                      "line_for: a text that can stand for itself does");
        fuzz::require(text_of(line) == input, "line_for: any bytes without NUL read back");
    }
    for (const std::string_view line : lines) {
        // The size check excludes a line that is a single quote, which would otherwise both start
        // and end with the same character.
        if (line.size() < 2 || !line.starts_with('"') || !line.ends_with('"')) continue;
        const std::string_view inside = line.substr(1, line.size() - 2);
        if (std::ranges::none_of(inside, [](char c) {
                // JSON requires these bytes to be escaped. The cast keeps bytes from 0x80 up out
                // of the control range where char is signed, so they must come through unchanged,
                // valid UTF-8 or not.
                return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
            })) {
            fuzz::require(text_of(line) == inside, "lines: a JSON string without escapes is its "
                                                   "bytes between the quotes");
        }
    }

    const auto parsed = golden::parse_lines(input);
    require_refused_at_first(
        parsed, lines,
        [](std::string_view line) {
            return ends_with_cr(line) || holds_nul(line) ||
                   (line.starts_with('"') && !text_of(line));
        },
        "lines: refused at the first line that ends with a carriage return, holds a NUL byte or "
        "is a bad JSON string");
    if (const auto* problem = std::get_if<golden::FileProblem>(&parsed)) {
        require_first_fault(golden::parse_lines, lines, *problem, "lines: the line is in the file");
        return;
    }
    const auto& texts = std::get<std::vector<std::string>>(parsed);
    fuzz::require(texts.size() == lines.size(), "lines: one text a line");
    std::string written;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        fuzz::require(!holds_nul(texts[i]), "lines: no NUL byte in a text");
        // A line that starts with a quote was accepted as JSON, so it must also close with a
        // second quote. Its text may differ from its bytes because of escapes.
        fuzz::require(lines[i].starts_with('"') ? lines[i].size() >= 2 && lines[i].ends_with('"')
                                                : texts[i] == lines[i],
                      "lines: a plain line is its own text, a JSON line a closed string");
        const std::string line = golden::line_for(texts[i]);
        fuzz::require(text_of(line) == texts[i], "lines: a text's line reads back as the text");
        written.append(line).append("\n");
    }
    // The texts are also read as one file, which shows that no written line runs into the next or
    // changes how it is read.
    fuzz::require(read_back(written) == texts, "lines: the texts, written again, read back");
}

void check_args(std::string_view input, const std::vector<std::string_view>& lines) {
    const auto parsed = golden::parse_args(input);
    require_refused_at_first(
        parsed, lines,
        [](std::string_view line) {
            // The separator is tested before text_of, since `---` is no argument in this file
            // although parse_lines would read it as a plain text.
            return ends_with_cr(line) || holds_nul(line) || (line != "---" && !text_of(line));
        },
        "args: refused at the first line that is neither a separator nor a text");
    if (const auto* problem = std::get_if<golden::FileProblem>(&parsed)) {
        require_first_fault(golden::parse_args, lines, *problem, "args: the line is in the file");
        return;
    }
    const auto& runs = std::get<std::vector<golden::Arguments>>(parsed);
    // Holds for an empty input too, which is one run without arguments; the walk below relies on
    // it when it looks at runs[0].
    fuzz::require(!runs.empty(), "args: at least one run");
    // `run` and `at` point to the argument that the next line should give. For the lines a, ---, b
    // the runs are {a} and {b}: the separator comes at run 0, at 1, and the walk ends at run 1, at
    // 1.
    std::size_t run = 0;
    std::size_t at = 0;
    for (const std::string_view line : lines) {
        if (line == "---") {
            // Requires that the run has no arguments left over and that another run follows, so
            // runs[run] stays in range after the step.
            fuzz::require(at == runs[run].size() && run + 1 < runs.size(),
                          "args: a separator ends a run and starts the next");
            ++run;
            at = 0;
            continue;
        }
        fuzz::require(at < runs[run].size(), "args: each line not a separator is an argument");
        fuzz::require(text_of(line) == runs[run][at++], "args: an argument is its line's text");
    }
    fuzz::require(run + 1 == runs.size() && at == runs.back().size(),
                  "args: every argument has its line");
    std::string written;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) written += "---\n";
        for (const std::string& argument : runs[i]) {
            // line_for leaves `---` as it is, since it can stand for itself as a plain text.
            // Written bare here it would split the run in two, so this argument has to be quoted.
            written += (argument == "---" ? "\"---\"" : golden::line_for(argument)) + "\n";
        }
    }
    const auto again = golden::parse_args(written);
    const auto* runs_again = std::get_if<std::vector<golden::Arguments>>(&again);
    fuzz::require(runs_again != nullptr && *runs_again == runs,
                  "args: the runs, written again, read back");
}

// The ranges are spelled out so that the answer does not depend on the locale. `_1` is a name;
// `1A` and the empty text are not.
bool is_name(std::string_view name) {
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    return !name.empty() && letter(name[0]) &&
           std::ranges::all_of(name, [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

void check_env(std::string_view input, const std::vector<std::string_view>& lines) {
    const auto parsed = golden::parse_env(input);
    require_refused_at_first(
        parsed, lines,
        [](std::string_view line) {
            // Without an equals sign find gives npos and the whole line is taken as the name. The
            // line `=x` has an empty name and is refused.
            return ends_with_cr(line) || holds_nul(line) || !is_name(line.substr(0, line.find('=')));
        },
        "env: refused at the first line without a valid name, with a NUL byte or a carriage "
        "return at its end");
    if (const auto* problem = std::get_if<golden::FileProblem>(&parsed)) {
        require_first_fault(golden::parse_env, lines, *problem, "env: the line is in the file");
        return;
    }
    const auto& variables = std::get<golden::EnvironmentLines>(parsed);
    fuzz::require(variables.size() == lines.size(), "env: one variable a line");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [name, value] = variables[i];
        fuzz::require(is_name(name), "env: a name is letters, digits and _, not a digit first");
        // An absent value and an empty one are different: `A` has none, `A=` has an empty one.
        // Because a name holds no equals sign, `A=b=c` can only be split into A and b=c.
        fuzz::require(value ? name + "=" + *value == lines[i] : name == lines[i],
                      "env: NAME=VALUE or NAME alone is the line");
    }
}

// The rules for tokens and patterns are not modelled line by line as in the other checks. Only the
// carriage return is predicted here; the rest is checked on the lines that were accepted.
void check_redactions(std::string_view input, const std::vector<std::string_view>& lines) {
    const auto parsed = golden::parse_redactions(input);
    const auto first_cr = std::ranges::find_if(lines, ends_with_cr);
    if (const auto* problem = std::get_if<golden::FileProblem>(&parsed)) {
        require_first_fault(golden::parse_redactions, lines, *problem,
                            "redactions: the line is in the file");
        // The reader may stop earlier for another reason, but not after the first line with a
        // carriage return. With no such line among three, the limit is 4 and every line in the
        // file lies below it.
        fuzz::require(problem->line <= static_cast<std::size_t>(first_cr - lines.begin()) + 1,
                      "redactions: a line that ends with a carriage return is refused");
        return;
    }
    fuzz::require(first_cr == lines.end(),
                  "redactions: a line that ends with a carriage return is refused");
    const auto& redactions = std::get<std::vector<golden::RedactionLine>>(parsed);
    fuzz::require(redactions.size() == lines.size(), "redactions: one redaction a line");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [token, pattern] = redactions[i];
        // The first closing bracket must be the last character, so a token holds exactly one. The
        // shortest token is like [A], three characters.
        fuzz::require(token.size() >= 3 && token.front() == '[' &&
                          token.find(']') == token.size() - 1,
                      "redactions: a token is a non-empty word in brackets");
        fuzz::require(!pattern.empty(), "redactions: a pattern is not empty");
        fuzz::require(token + " " + pattern == lines[i], "redactions: TOKEN REGEX is the line");
    }
}

void check_requires(std::string_view input, const std::vector<std::string_view>& lines) {
    constexpr std::string_view program = "program ";
    constexpr std::string_view variable = "variable ";
    const auto parsed = golden::parse_requires(input);
    require_refused_at_first(
        parsed, lines,
        [&](std::string_view line) {
            // A program's name may be any bytes but NUL, spaces included, as long as there is at
            // least one. A variable's name has to pass is_name, which already excludes NUL.
            const bool is_program =
                line.starts_with(program) && line.size() > program.size() && !holds_nul(line);
            const bool is_variable =
                line.starts_with(variable) && is_name(line.substr(variable.size()));
            return ends_with_cr(line) || !(is_program || is_variable);
        },
        "requires: refused at the first line that is no `program NAME` or `variable NAME`");
    if (const auto* problem = std::get_if<golden::FileProblem>(&parsed)) {
        require_first_fault(golden::parse_requires, lines, *problem,
                            "requires: the line is in the file");
        return;
    }
    const auto& requirements = std::get<std::vector<golden::Requirement>>(parsed);
    fuzz::require(requirements.size() == lines.size(), "requires: one requirement a line");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [kind, name] = requirements[i];
        const std::string_view word =
            kind == golden::Requirement::Kind::program ? program : variable;
        // Putting the word for the kind back in front must give the line, so a wrong kind shows as
        // well as a wrong name.
        fuzz::require(std::string(word) + name == lines[i], "requires: KIND NAME is the line");
    }
}

std::vector<std::string_view> names_of(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // Runs one step past the last character so that the last name is added too. Empty names are
    // kept: `a//b` gives a, an empty name and b. An empty path has no names at all.
    for (std::size_t at = 0; !path.empty() && at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        names.push_back(path.substr(start, at - start));
        start = at + 1;
    }
    return names;
}

bool is_pattern(std::string_view line) {
    // The empty line has to be caught here: it has no names, and none_of over nothing would call
    // it a pattern.
    if (line.empty() || ends_with_cr(line) || holds_nul(line) || line.starts_with('/') ||
        line.ends_with('/')) {
        return false;
    }
    return std::ranges::none_of(names_of(line), [](std::string_view name) {
        return name.empty() || name == "." || name == ".." || (name != "**" && holds(name, "**"));
    });
}

// Tries every way to share the text among the stars: slow, and plainly right.
bool name_matches_slowly(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        // The star either takes nothing more and is dropped, or takes one character and stays.
        // Names hold no slash, so a star cannot reach into the next directory.
        return name_matches_slowly(pattern.substr(1), name) ||
               (!name.empty() && name_matches_slowly(pattern, name.substr(1)));
    }
    return !name.empty() && pattern[0] == name[0] &&
           name_matches_slowly(pattern.substr(1), name.substr(1));
}

bool names_match_slowly(std::span<const std::string_view> pattern,
                        std::span<const std::string_view> names) {
    if (pattern.empty()) return names.empty();
    if (pattern[0] == "**") {
        return names_match_slowly(pattern.subspan(1), names) ||
               (!names.empty() && names_match_slowly(pattern, names.subspan(1)));
    }
    return !names.empty() && name_matches_slowly(pattern[0], names[0]) &&
           names_match_slowly(pattern.subspan(1), names.subspan(1));
}

// Whether the path, or a directory above it, matches the pattern.
bool matches_slowly(std::string_view pattern, std::string_view path) {
    const std::vector<std::string_view> pattern_names = names_of(pattern);
    const std::vector<std::string_view> names = names_of(path);
    // Tries each leading part of the path, from no names to all of them. The pattern `a/b` matches
    // a/b/c at `above` 2, and the empty part at 0 stands for the home, which `**` matches.
    for (std::size_t above = 0; above <= names.size(); ++above) {
        if (names_match_slowly(pattern_names, std::span(names).first(above))) return true;
    }
    return false;
}

// Short enough, and with few enough stars, for the slow search to end soon.
bool small(std::string_view pattern, std::string_view path) {
    // Each star adds a branch at every character, so the time grows steeply with their number. Two
    // texts of up to 32 bytes and at most four stars keep that in bounds.
    return pattern.size() <= 32 && path.size() <= 32 && std::ranges::count(pattern, '*') <= 4;
}

void check_path_patterns(std::string_view input, const std::vector<std::string_view>& lines) {
    const auto parsed = golden::PathPatterns::parse(input);
    require_refused_at_first(parsed, lines, [](std::string_view line) { return !is_pattern(line); },
                             "patterns: refused at the first line that is no relative pattern");
    // Unlike the other checks, this one goes on after a refusal: the lines that are patterns on
    // their own are still worth testing.
    if (const auto* problem = std::get_if<golden::FileProblem>(&parsed)) {
        require_first_fault(golden::PathPatterns::parse, lines, *problem,
                            "patterns: the line is in the file");
    }
    // The lines that are patterns, each on its own; each is a path too.
    std::vector<std::pair<std::string_view, golden::PathPatterns>> patterns;
    for (const std::string_view line : lines) {
        // Every pattern is compared with every other further down, so 16 of them mean at most 256
        // pairs for an input.
        if (patterns.size() == 16) break;
        auto one = golden::PathPatterns::parse(std::string(line) + "\n");
        if (auto* pattern = std::get_if<golden::PathPatterns>(&one)) {
            patterns.emplace_back(line, std::move(*pattern));
        }
    }
    const auto everything = std::get<golden::PathPatterns>(golden::PathPatterns::parse("**"));
    fuzz::require(everything.matches(""), "patterns: ** matches the home itself");
    for (const auto& [text, pattern] : patterns) {
        const std::string path(text);
        fuzz::require(!pattern.empty() && pattern.matches(path) && pattern.matches(path + "/below"),
                      "patterns: a pattern matches its own text, a * standing for itself, and "
                      "what lies below it");
        std::string filled = path;
        // Turns `a*b` into axb. A `**` becomes the name xx, which it must match as well.
        std::ranges::replace(filled, '*', 'x');
        fuzz::require(pattern.matches(filled), "patterns: a * stands for any run of characters");
        if (!holds(path, "*")) {
            const std::size_t slash = path.rfind('/');
            // For `a/b` the paths a/bx, xa/b and a must not match. A path without a slash has no
            // directory above it to try but the home, so that part is skipped.
            fuzz::require(!pattern.matches(path + "x") && !pattern.matches("x" + path) &&
                              (slash == std::string::npos ||
                               !pattern.matches(path.substr(0, slash))),
                          "patterns: a literal path matches nothing but itself and what lies "
                          "below it");
        }
        fuzz::require(everything.matches(path) && everything.matches(path + "/below"),
                      "patterns: ** matches everything");
        // The other pattern's text serves as a path here, where its stars are ordinary characters.
        // Each pattern also meets itself.
        for (const auto& [other, unused] : patterns) {
            if (small(text, other)) {
                fuzz::require(pattern.matches(other) == matches_slowly(text, other),
                              "patterns: a pattern matches as a search over every split does");
            }
        }
    }
    if (const auto* all = std::get_if<golden::PathPatterns>(&parsed)) {
        fuzz::require(all->empty() == lines.empty(), "patterns: one pattern a line");
        for (const auto& [path, unused] : patterns) {
            // Each line kept above must still match its own text when all the lines are read
            // together, so no line may take away what another matches.
            fuzz::require(all->matches(path), "patterns: a file matches what any of its lines does");
        }
    }
}

// A refusal's line number counts within the redactions passed in, not within the fuzz input.
std::variant<golden::Masking, golden::FileProblem> masking_of(
    std::span<const golden::RedactionLine> redactions) {
    return golden::Masking::create(std::string(home), std::string(root), redactions);
}

// The masking made of the input's lines that are redactions on their own, applied to the input
// with the home and the root written into it.
void check_masking(std::string_view input, const std::vector<std::string_view>& lines) {
    std::vector<golden::RedactionLine> redactions;
    for (const std::string_view line : lines) {
        // Reading each line by itself keeps the good redactions of an input that would be refused
        // as a whole. One accepted line gives one redaction, so front() is there.
        auto parsed = golden::parse_redactions(std::string(line) + "\n");
        if (auto* redaction = std::get_if<std::vector<golden::RedactionLine>>(&parsed)) {
            redactions.push_back(std::move(redaction->front()));
        }
    }
    if (redactions.empty()) return;
    auto created = masking_of(redactions);
    // A redaction that was read may still hold a pattern that does not compile; that shows only
    // when the masking is created.
    if (const auto* problem = std::get_if<golden::FileProblem>(&created)) {
        fuzz::require(problem->line >= 1 && problem->line <= redactions.size(),
                      "masking: the bad pattern is one of the lines");
        const std::span<const golden::RedactionLine> all(redactions);
        // With the first pattern at fault this is an empty list, so a masking without redactions
        // must be possible too.
        fuzz::require(masking_of(all.first(problem->line - 1)).index() == 0,
                      "masking: the patterns before a bad one compile");
        const auto alone = masking_of(all.subspan(problem->line - 1, 1));
        const auto* again = std::get_if<golden::FileProblem>(&alone);
        fuzz::require(again != nullptr && again->line == 1, "masking: a bad pattern fails alone");
        return;
    }
    const std::size_t half = input.size() / 2;
    std::string text(input.substr(0, half));
    // For the input abcd the text is ab, the home, cd, the root, a slash and the home. The paths
    // thus stand directly against arbitrary bytes and against each other.
    text.append(home).append(input.substr(half)).append(root).append("/").append(home);
    // A pattern that matches the empty text puts its token between every two bytes, and a later
    // pattern may match inside earlier tokens: the text can grow by a factor each redaction. Only
    // the redactions that keep it small take part.
    std::size_t bound = text.size();
    for (std::size_t i = 0; i < redactions.size(); ++i) {
        // A text of n bytes has n + 1 places for a token of t bytes, which makes n * (t + 1) + t
        // in all. With 100 bytes and the token [A] that is 403.
        bound = bound * (redactions[i].token.size() + 1) + redactions[i].token.size();
        if (bound > max_masked_size) {
            if (i == 0) return;
            // Drops this redaction and those after it. The masking is then made again from the
            // shorter list, because the checks below take their tokens and the last pattern from
            // `redactions` and must see what was applied.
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

    // A token may itself contain the home or the root, and then finding that path in the result is
    // no leak.
    const auto written_back = [&](std::string_view path) {
        return std::ranges::any_of(
            redactions, [&](const auto& redaction) { return holds(redaction.token, path); });
    };
    fuzz::require(written_back(home) || !holds(masked, home), "masking: the home is masked");
    fuzz::require(written_back(root) || !holds(masked, root), "masking: the root is masked");

    // The last redaction applies to what the others left: where its pattern matches that, its
    // token is in the result, written as it stands.
    const std::span<const golden::RedactionLine> all(redactions);
    // With a single redaction the list is empty and only the home and the root are masked. The
    // patterns have already compiled as part of `created`, so std::get finds a masking.
    const auto before_last = masking_of(all.first(all.size() - 1));
    const std::string left =
        std::get<std::string>(std::get<golden::Masking>(before_last).apply(text));
    re2::RE2::Options options;
    options.set_log_errors(false);
    const re2::RE2 last(redactions.back().pattern, options);
    // PartialMatch looks for the pattern anywhere in the text. Only the last token can be asked
    // for, since a later pattern may rewrite the token of an earlier one.
    if (re2::RE2::PartialMatch(left, last)) {
        fuzz::require(holds(masked, redactions.back().token),
                      "masking: a pattern that matches leaves its token");
    }
}

}  // namespace

// Gives the same bytes to every check, whichever file they resemble, so each reader also meets
// inputs shaped for the others. The lines are views into `data` and are used only during this
// call. A broken rule is reported through fuzz::require; 0 is the normal return to libFuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = lines_of(input);
    check_lines(input, lines);
    check_args(input, lines);
    check_env(input, lines);
    check_redactions(input, lines);
    check_requires(input, lines);
    check_path_patterns(input, lines);
    check_masking(input, lines);
    return 0;
}
