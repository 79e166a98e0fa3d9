#pragma once
// What varies from run to run, or from machine to machine, replaced by fixed words before a data
// case's output is compared or written: its home, the project root, and the case's redactions.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "snapshot/compare/file_problem.hpp"

namespace re2 {
class RE2;
}

namespace golden {

// One redaction as a case file gives it.
struct RedactionLine {
    std::string token;    // with its brackets: "[ID]"
    std::string pattern;  // the regular expression whose matches become the token

    bool operator==(const RedactionLine&) const = default;
};

class Masking {
public:
    // A redaction whose pattern does not compile is a problem of its line.
    static std::variant<Masking, FileProblem> create(std::string home, std::string root,
                                                     std::span<const RedactionLine> redactions);
    Masking(Masking&&) noexcept;
    Masking& operator=(Masking&&) noexcept;
    ~Masking();

    // `bytes` with every occurrence of the home's path replaced by "[HOME]", then of the project
    // root by "[ROOT]", then each redaction's matches by its token, in the file's order; `^` and
    // `$` match at line boundaries. A redaction that grows the text past `max_masked_size` is a
    // problem of its line. Each redaction that replaced something sets its flag in `matched`.
    std::variant<std::string, FileProblem> apply(std::string_view bytes,
                                                 std::vector<bool>* matched = nullptr) const;

    std::size_t redaction_count() const;

private:
    struct Redaction;
    Masking(std::string home, std::string root);

    std::string home_;
    std::string root_;
    std::vector<Redaction> redactions_;
};

// How long masking may make a text of `size` bytes: room for a token of up to 9 bytes in place of
// every byte, the densest redaction a case means (`[0-9]` as `[DIGIT]`); an empty match puts its
// token between every two bytes, which a long token takes past it.
std::size_t max_masked_size(std::size_t size);

// `text` with every match of `pattern` replaced by `token`, leftmost first, as
// re2::RE2::GlobalReplace does with a rewrite that means the token itself: an empty match right
// after a match is no match, the search then goes on one character (one byte where the text is no
// UTF-8) further. `text` stays as it was when nothing matched or the result would be longer than
// `max_size`.
enum class Replaced { nothing, some, too_long };
Replaced replace_matches(std::string& text, const re2::RE2& pattern, std::string_view token,
                         std::size_t max_size);

}  // namespace golden
