#include "tests/golden_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "golden/platform/utf8.hpp"

namespace golden {
namespace {

// Common lines kept on each side of a change; the rest of a common run is counted only.
constexpr std::size_t context_lines = 3;
// Above this many table cells the two middles are shown as removed and added whole.
constexpr std::size_t max_table_cells = 4'000'000;

// The lines of `text`, each with its line feed when it has one.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

void append_line(std::string& out, char sign, std::string_view line) {
    const bool complete = line.ends_with('\n');
    if (complete) line.remove_suffix(1);
    out += sign;
    out += visible_text(line);
    out += '\n';
    if (!complete) out += "\\ no line feed at the end\n";
}

struct Edit {
    char sign;
    std::string_view line;
};

// The edits that turn `a` into `b` through a longest common subsequence of their lines.
std::vector<Edit> edits(const std::vector<std::string_view>& a,
                        const std::vector<std::string_view>& b) {
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t n = a.size() - prefix - suffix;
    const std::size_t m = b.size() - prefix - suffix;

    std::vector<Edit> result;
    for (std::size_t i = 0; i < prefix; ++i) result.push_back({' ', a[i]});
    if ((n + 1) * (m + 1) > max_table_cells) {
        for (std::size_t i = 0; i < n; ++i) result.push_back({'-', a[prefix + i]});
        for (std::size_t j = 0; j < m; ++j) result.push_back({'+', b[prefix + j]});
    } else {
        // common[i][j]: length of the longest common subsequence of the middles from i and j on.
        std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
        const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
        for (std::size_t i = n; i-- > 0;) {
            for (std::size_t j = m; j-- > 0;) {
                common[at(i, j)] = a[prefix + i] == b[prefix + j]
                                       ? common[at(i + 1, j + 1)] + 1
                                       : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
            }
        }
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[prefix + i] == b[prefix + j]) {
                result.push_back({' ', a[prefix + i++]});
                ++j;
            } else if (j == m || (i < n && common[at(i + 1, j)] >= common[at(i, j + 1)])) {
                result.push_back({'-', a[prefix + i++]});
            } else {
                result.push_back({'+', b[prefix + j++]});
            }
        }
    }
    for (std::size_t i = a.size() - suffix; i < a.size(); ++i) result.push_back({' ', a[i]});
    return result;
}

}  // namespace

std::string visible_text(std::string_view bytes) {
    const std::string decoded = platform::decode_utf8_lossy(bytes);
    std::string text;
    text.reserve(decoded.size());
    for (const char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n' || (byte >= 0x20 && byte != 0x7F)) {
            text += c;
        } else {
            // U+2400 to U+241F for the C0 controls, U+2421 for DEL, in UTF-8.
            const unsigned picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
            text += static_cast<char>(0xE0 | (picture >> 12));
            text += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (picture & 0x3F));
        }
    }
    return text;
}

std::string line_diff(std::string_view expected, std::string_view actual) {
    const std::vector<Edit> all = edits(lines_of(expected), lines_of(actual));
    std::string out;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = start;
        while (end < all.size() && (all[end].sign == ' ') == (all[start].sign == ' ')) ++end;
        if (all[start].sign != ' ') {
            for (std::size_t k = start; k < end; ++k) append_line(out, all[k].sign, all[k].line);
        } else {
            // A common run: keep the lines next to a change, count the others.
            const std::size_t head = start == 0 ? 0 : context_lines;
            const std::size_t tail = end == all.size() ? 0 : context_lines;
            if (end - start <= head + tail + 1) {
                for (std::size_t k = start; k < end; ++k) append_line(out, ' ', all[k].line);
            } else {
                for (std::size_t k = start; k < start + head; ++k) {
                    append_line(out, ' ', all[k].line);
                }
                out += "  ... " + std::to_string(end - start - head - tail) + " equal lines\n";
                for (std::size_t k = end - tail; k < end; ++k) append_line(out, ' ', all[k].line);
            }
        }
        start = end;
    }
    return out;
}

}  // namespace golden
