#include "tests/masking.hpp"

#include <re2/re2.h>

namespace golden {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The root "/" would turn every slash into a word: only a real directory is masked.
    if (from.size() < 2) return;
    std::string result;
    std::size_t done = 0;
    for (std::size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, done)) {
        result.append(text, done, found - done).append(to);
        done = found + from.size();
    }
    if (done == 0) return;
    result.append(text, done);
    text = std::move(result);
}

// A rewrite text gives backslashes a meaning of their own; a token means itself.
std::string literal_rewrite(std::string_view token) {
    std::string rewrite;
    for (const char c : token) {
        if (c == '\\') rewrite += '\\';
        rewrite += c;
    }
    return rewrite;
}

}  // namespace

struct Masking::Redaction {
    std::string rewrite;
    std::unique_ptr<re2::RE2> pattern;
};

Masking::Masking(std::string home, std::string root)
    : home_(std::move(home)), root_(std::move(root)) {}
Masking::Masking(Masking&&) noexcept = default;
Masking& Masking::operator=(Masking&&) noexcept = default;
Masking::~Masking() = default;

std::variant<Masking, FileProblem> Masking::create(std::string home, std::string root,
                                                   std::span<const RedactionLine> redactions) {
    Masking masking(std::move(home), std::move(root));
    re2::RE2::Options options;
    // Errors come back to the case, which names the file and line; nothing goes to the console.
    options.set_log_errors(false);
    for (std::size_t i = 0; i < redactions.size(); ++i) {
        auto pattern = std::make_unique<re2::RE2>(redactions[i].pattern, options);
        if (!pattern->ok()) {
            return FileProblem{i + 1, "the pattern does not compile: " + pattern->error()};
        }
        masking.redactions_.push_back({literal_rewrite(redactions[i].token), std::move(pattern)});
    }
    return masking;
}

std::string Masking::apply(std::string_view bytes) const {
    std::string text(bytes);
    replace_all(text, home_, "[HOME]");
    replace_all(text, root_, "[ROOT]");
    for (const Redaction& redaction : redactions_) {
        re2::RE2::GlobalReplace(&text, *redaction.pattern, redaction.rewrite);
    }
    return text;
}

}  // namespace golden
