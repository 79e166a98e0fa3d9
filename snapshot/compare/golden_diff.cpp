#include "snapshot/compare/golden_diff.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "golden/platform/utf8.hpp"
#include "snapshot/compare/edit_script.hpp"

namespace golden {
namespace {

// Common lines kept on each side of a change; the rest of a common run is counted only.
constexpr std::size_t context_lines = 3;

// The lines of `text`, each with its line feed when it has one.
std::vector<std::string_view> split_keeping_line_feeds(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

bool is_shown_as_picture(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte != '\n' && (byte < 0x20 || byte == 0x7F);
}

// visible_text appended to `out`, the runs without controls in one piece each: a diff of long
// lines is mostly such runs.
void append_visible_text(std::string& out, std::string_view bytes) {
    std::string storage;
    std::string_view text = platform::well_formed_utf8(bytes, storage);
    while (!text.empty()) {
        const auto plain = static_cast<std::size_t>(
            std::ranges::find_if(text, is_shown_as_picture) - text.begin());
        out.append(text.substr(0, plain));
        if (plain == text.size()) break;
        // U+2400 to U+241F for the C0 controls, U+2421 for DEL, in UTF-8.
        const auto byte = static_cast<unsigned char>(text[plain]);
        const unsigned picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
        out += static_cast<char>(0xE0 | (picture >> 12));
        out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (picture & 0x3F));
        text.remove_prefix(plain + 1);
    }
}

// Removed lines red, added lines green, as the console report colours failures and passes.
std::string_view colour_of(char sign) {
    return sign == '-' ? "\x1b[31m" : sign == '+' ? "\x1b[32m" : "";
}
constexpr std::string_view colour_reset = "\x1b[0m";

void append_line(std::string& out, char sign, std::string_view line, bool coloured) {
    const bool complete = line.ends_with('\n');
    if (complete) line.remove_suffix(1);
    const bool paint = coloured && sign != ' ';
    if (paint) out += colour_of(sign);
    out += sign;
    append_visible_text(out, line);
    if (paint) out += colour_reset;
    out += '\n';
    if (!complete) out += "\\ no line feed at the end\n";
}

struct Edit {
    char sign;
    std::string_view line;
};

// Numbers each distinct line from 0 as it first comes, so that the search compares numbers
// instead of text. Open addressing in one array: no allocation per line.
class LineNumbering {
public:
    explicit LineNumbering(std::size_t lines) : slots_(std::bit_ceil(2 * lines + 1), 0) {}

    std::uint32_t number(std::string_view line) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = std::hash<std::string_view>{}(line) & mask;;
             slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) {
                distinct_.push_back(line);
                slots_[slot] = static_cast<std::uint32_t>(distinct_.size());
                return slots_[slot] - 1;
            }
            if (distinct_[slots_[slot] - 1] == line) return slots_[slot] - 1;
        }
    }

    std::vector<std::uint32_t> numbers(const std::vector<std::string_view>& lines) {
        std::vector<std::uint32_t> result;
        result.reserve(lines.size());
        for (const std::string_view line : lines) result.push_back(number(line));
        return result;
    }

private:
    std::vector<std::uint32_t> slots_;  // 0 where free, else a line's number + 1
    std::vector<std::string_view> distinct_;
};

// What a diff cut at its bound leaves out: the lines of each side after the last one shown.
struct Rest {
    std::size_t expected = 0;
    std::size_t actual = 0;
};

// The edits that turn `a` into `b` through a shortest edit script of their lines. Past
// `max_edits`, only a leading part: the script of windows that surely fit the bound, up to its
// last kept line, as the edits after that may be only the windows' cut ends.
std::pair<std::vector<Edit>, std::optional<Rest>> edits(const std::vector<std::string_view>& a,
                                                        const std::vector<std::string_view>& b,
                                                        std::size_t max_edits) {
    LineNumbering numbering(a.size() + b.size());
    const std::vector<std::uint32_t> a_numbers = numbering.numbers(a);
    const std::vector<std::uint32_t> b_numbers = numbering.numbers(b);
    std::optional<std::vector<Step>> script =
        shortest_edit_script(a_numbers, b_numbers, max_edits);
    const bool cut = !script;
    if (cut) {
        const auto prefix = static_cast<std::size_t>(
            std::ranges::mismatch(a_numbers, b_numbers).in1 - a_numbers.begin());
        const std::size_t window = max_edits / 2;
        const std::span<const std::uint32_t> a_all(a_numbers);
        const std::span<const std::uint32_t> b_all(b_numbers);
        script = shortest_edit_script(a_all.first(std::min(a.size(), prefix + window)),
                                      b_all.first(std::min(b.size(), prefix + window)));
        const auto last_kept = std::ranges::find(script->rbegin(), script->rend(), Step::keep);
        script->erase(last_kept.base(), script->end());
    }
    std::vector<Edit> result;
    result.reserve(script->size());
    std::size_t i = 0;
    std::size_t j = 0;
    for (const Step step : *script) {
        switch (step) {
        case Step::keep:
            result.push_back({' ', a[i++]});
            ++j;
            break;
        case Step::remove:
            result.push_back({'-', a[i++]});
            break;
        case Step::add:
            result.push_back({'+', b[j++]});
            break;
        }
    }
    std::optional<Rest> rest;
    if (cut) rest = Rest{a.size() - i, b.size() - j};
    return {std::move(result), rest};
}

std::string count_of_lines(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " more line" : " more lines");
}

// Calls `show` with each line the diff shows and its sign, and `skip` with the length of each
// shortened stretch of a common run. A diff `cut` short keeps the context before its cut, where
// the unshown differences begin.
template <typename Show, typename Skip>
void for_shown(const std::vector<Edit>& all, bool cut, Show show, Skip skip) {
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = start;
        while (end < all.size() && (all[end].sign == ' ') == (all[start].sign == ' ')) ++end;
        if (all[start].sign != ' ') {
            for (std::size_t k = start; k < end; ++k) show(all[k].sign, all[k].line);
        } else {
            // A common run: keep the lines next to a change, count the others.
            const std::size_t head = start == 0 ? 0 : context_lines;
            const std::size_t tail = end == all.size() && !cut ? 0 : context_lines;
            if (end - start <= head + tail + 1) {
                for (std::size_t k = start; k < end; ++k) show(' ', all[k].line);
            } else {
                for (std::size_t k = start; k < start + head; ++k) show(' ', all[k].line);
                skip(end - start - head - tail);
                for (std::size_t k = end - tail; k < end; ++k) show(' ', all[k].line);
            }
        }
        start = end;
    }
}

}  // namespace

std::string visible_text(std::string_view bytes) {
    std::string text;
    append_visible_text(text, bytes);
    return text;
}

std::string line_diff(std::string_view expected, std::string_view actual, bool coloured,
                      std::size_t max_edits) {
    const auto [all, rest] =
        edits(split_keeping_line_feeds(expected), split_keeping_line_feeds(actual), max_edits);
    // Sized first, so that long lines are copied once rather than again at each growth.
    std::size_t size = 0;
    for_shown(all, rest.has_value(),
              [&size](char, std::string_view line) { size += line.size() + 12; },
              [&size](std::size_t) { size += 32; });
    if (rest) size += 128;
    std::string out;
    out.reserve(size);
    for_shown(all, rest.has_value(),
              [&out, coloured](char sign, std::string_view line) {
                  append_line(out, sign, line, coloured);
              },
              [&out](std::size_t count) {
                  out += "  ... " + std::to_string(count) + " equal lines\n";
              });
    if (rest) {
        out += "  ... the diff stops here: " + count_of_lines(rest->expected) + " expected and " +
               std::to_string(rest->actual) + " actual, past " + std::to_string(max_edits) +
               " edits\n";
    }
    return out;
}

}  // namespace golden
