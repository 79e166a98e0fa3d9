#pragma once
// What varies from run to run, or from machine to machine, replaced by fixed words before a data
// case's output is compared or written: its home, the project root, and the case's redactions.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tests/case_files.hpp"

namespace re2 {
class RE2;
}

namespace golden {

class Masking {
public:
    // A redaction whose pattern does not compile is a problem of its line.
    static std::variant<Masking, FileProblem> create(std::string home, std::string root,
                                                     std::span<const RedactionLine> redactions);
    Masking(Masking&&) noexcept;
    Masking& operator=(Masking&&) noexcept;
    ~Masking();

    // `bytes` with every occurrence of the home's path replaced by "[HOME]", then of the project
    // root by "[ROOT]", then each redaction's matches by its token, in the file's order.
    std::string apply(std::string_view bytes) const;

private:
    struct Redaction;
    Masking(std::string home, std::string root);

    std::string home_;
    std::string root_;
    std::vector<Redaction> redactions_;
};

}  // namespace golden
