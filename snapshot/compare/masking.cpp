#include "snapshot/compare/masking.hpp"

#include <re2/re2.h>

#include <string>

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

// The bytes RE2's decoder takes as the character that starts `rest`, at least one: what
// GlobalReplace steps over after an empty match. It lets surrogates pass, and so does this.
std::size_t character_length(std::string_view rest) {
    const auto byte = [rest](std::size_t i) { return static_cast<unsigned>(rest[i]) & 0xFFu; };
    const unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead < 0xC0 || lead >= 0xF8 || rest.size() < length) return 1;
    unsigned value = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 1;
        value = value << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms and values past U+10FFFF are decoding errors.
    constexpr unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return value < smallest[length] || value > 0x10FFFF ? 1 : length;
}

}  // namespace

std::size_t max_masked_size(std::size_t size) { return 9 * size + (std::size_t{1} << 20); }

Replaced replace_matches(std::string& text, const re2::RE2& pattern, std::string_view token,
                         std::size_t max_size) {
    const re2::StringPiece whole(text.data(), text.size());
    re2::StringPiece match;
    std::string out;
    std::size_t done = 0;
    std::size_t last_end = std::string::npos;
    bool replaced = false;
    while (done <= text.size() &&
           pattern.Match(whole, done, text.size(), re2::RE2::UNANCHORED, &match, 1)) {
        const auto start = static_cast<std::size_t>(match.data() - text.data());
        out.append(text, done, start - done);
        if (match.empty() && start == last_end) {
            const std::size_t step =
                done < text.size() ? character_length(std::string_view(text).substr(done)) : 1;
            out.append(text, done, step);
            done += step;
            continue;
        }
        out.append(token);
        if (out.size() > max_size) return Replaced::too_long;
        done = start + match.size();
        last_end = done;
        replaced = true;
    }
    if (!replaced) return text.size() <= max_size ? Replaced::nothing : Replaced::too_long;
    if (done < text.size()) out.append(text, done);
    if (out.size() > max_size) return Replaced::too_long;
    text = std::move(out);
    return Replaced::some;
}

struct Masking::Redaction {
    std::string token;
    std::string pattern;  // as the file gives it
    std::unique_ptr<re2::RE2> compiled;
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
        // Outputs are lines: an anchor means the start or end of one, as a reader expects.
        auto compiled = std::make_unique<re2::RE2>("(?m)" + redactions[i].pattern, options);
        if (!compiled->ok()) {
            // Checked alone, so that the error names the pattern as the file gives it.
            const re2::RE2 alone(redactions[i].pattern, options);
            return FileProblem{i + 1, "the pattern does not compile: " +
                                          (alone.ok() ? compiled->error() : alone.error())};
        }
        masking.redactions_.push_back(
            {redactions[i].token, redactions[i].pattern, std::move(compiled)});
    }
    return masking;
}

std::size_t Masking::redaction_count() const { return redactions_.size(); }

std::variant<std::string, FileProblem> Masking::apply(std::string_view bytes,
                                                     std::vector<bool>* matched) const {
    std::string text(bytes);
    replace_all(text, home_, "[HOME]");
    replace_all(text, root_, "[ROOT]");
    const std::size_t limit = max_masked_size(bytes.size());
    for (std::size_t i = 0; i < redactions_.size(); ++i) {
        const Redaction& redaction = redactions_[i];
        const Replaced replaced = replace_matches(text, *redaction.compiled, redaction.token, limit);
        if (replaced == Replaced::some && matched != nullptr) (*matched)[i] = true;
        if (replaced == Replaced::too_long) {
            return FileProblem{i + 1, "the redaction " + redaction.token + " " +
                                          redaction.pattern +
                                          " makes the masked text longer than " +
                                          std::to_string(limit) + " bytes: 9 times the " +
                                          std::to_string(bytes.size()) +
                                          " bytes it masks, and 1 MiB more"};
        }
    }
    return text;
}

}  // namespace golden
