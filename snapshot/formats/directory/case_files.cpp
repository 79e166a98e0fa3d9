/*
 * Turns the text of a data case's files into values, and a single text back into a line. Each
 * parser hands `read_lines` a function that takes one line, appends to the parser's result and
 * returns a reason if the line is wrong. The first reason ends the reading and comes back with its
 * line number in place of the result, so callers never see a half-read file. Lines that stand for
 * a free text share `read_text`, which decodes those that open with a quote and takes others
 * literally.
 */
#include "snapshot/formats/directory/case_files.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace golden {
namespace {

// Calls `read` with each line of `text` in turn, without its line feed, until it gives a problem;
// a last line feed ends the last line rather than starting an empty one.
template <typename Read>
std::optional<FileProblem> read_lines(std::string_view text, Read read) {
    // Raised before a line is checked, so the first line is number 1.
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // Without a line feed `end` is already the size, and removing one more would be undefined,
        // hence the `min`. `a\nb` gives `a`, then `b`; `a\n\n` gives `a` and an empty line; an
        // empty text gives none.
        text.remove_prefix(std::min(end + 1, text.size()));
        ++number;
        // Tested before `read`, so every format refuses CRLF files alike; a carriage return
        // further inside a line is passed on.
        if (line.ends_with('\r')) {
            return FileProblem{number, "the line ends with a carriage return: save the file with "
                                       "plain line feeds"};
        }
        if (std::optional<std::string> problem = read(line)) {
            return FileProblem{number, std::move(*problem)};
        }
    }
    return std::nullopt;
}

// A NUL byte cannot reach a program's arguments or environment: it would cut the text short.
bool holds_nul(std::string_view line) { return line.find('\0') != std::string_view::npos; }

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

bool is_name(std::string_view name) {
    return !name.empty() && is_name_start(name[0]) && std::ranges::all_of(name, is_name_char);
}

constexpr std::string_view hex_digits = "0123456789abcdef";

// Takes an unsigned byte because a negative `char` would shift to a negative index. 0x1b gives
// `byte 0x1b`.
std::string byte_name(unsigned char byte) {
    return std::string("byte 0x") + hex_digits[byte >> 4] + hex_digits[byte & 0xF];
}

// The code unit that four hex digits at the start of `digits` write.
std::optional<std::uint32_t> code_unit(std::string_view digits) {
    // Only the first four characters are looked at; what follows them is the caller's to read.
    if (digits.size() < 4) return std::nullopt;
    std::uint32_t unit = 0;
    for (const char c : digits.substr(0, 4)) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // `00e9` runs through 0, 0, 14 and 14 * 16 + 9 = 233.
        unit = unit * 16 + digit;
    }
    return unit;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which the caller has made sure of.
// 0xE9 takes two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void append_utf8(std::string& text, std::uint32_t code) {
    const auto byte = [&](std::uint32_t value) { text += static_cast<char>(value); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

// Decodes the JSON string `line` (its opening quote included) into `text`, or says why it is none.
// Bytes from 0x80 up are kept as they stand, so that a text need not be UTF-8.
std::optional<std::string> read_json_string(std::string_view line, std::string_view nul_problem,
                                            std::string& text) {
    // Starts behind the opening quote, which the caller has seen. Decoded bytes are appended, so
    // `text` has to come in empty, and it may be partly filled when a problem is returned.
    std::size_t at = 1;
    while (true) {
        if (at >= line.size()) return "the JSON string is not closed";
        const auto c = static_cast<unsigned char>(line[at]);
        if (c == '"') {
            if (at + 1 != line.size()) return "text after the JSON string's closing quote";
            return std::nullopt;
        }
        if (c < 0x20) {
            return "a raw control character (" + byte_name(c) +
                   ") in the JSON string: write it as an escape";
        }
        if (c != '\\') {
            text += static_cast<char>(c);
            ++at;
            continue;
        }
        if (at + 1 >= line.size()) return "the JSON string is not closed";
        const char escaped = line[at + 1];
        // The two strings run in parallel: `n` is at index 5 of the first, and the line feed it
        // means is at index 5 of the second.
        const std::string_view simple = "\"\\/bfnrt";
        const std::string_view meant = "\"\\/\b\f\n\r\t";
        if (const std::size_t which = simple.find(escaped); which != std::string_view::npos) {
            text += meant[which];
            at += 2;
            continue;
        }
        if (escaped != 'u') {
            const auto byte = static_cast<unsigned char>(escaped);
            // Only a visible ASCII character is quoted as it is; a space, a control or a byte
            // above ASCII is named by its number to keep the message readable.
            if (byte > 0x20 && byte < 0x7F) {
                return std::string("unknown escape \\") + escaped + " in the JSON string";
            }
            return "unknown escape in the JSON string: a backslash before " + byte_name(byte);
        }
        const std::optional<std::uint32_t> unit = code_unit(line.substr(at + 2));
        if (!unit) return "\\u without four hex digits after it in the JSON string";
        const std::string written(line.substr(at, 6));
        std::uint32_t code = *unit;
        std::size_t length = 6;
        // An escaped NUL passes the check for raw NUL bytes made before decoding, so it has to be
        // caught here.
        if (code == 0) {
            return written + " in the JSON string: " + std::string(nul_problem);
        }
        // Code points above 0xFFFF are written as two escapes, a high surrogate and then a low
        // one; either alone stands for no character.
        if (code >= 0xD800 && code <= 0xDBFF) {
            const std::optional<std::uint32_t> low =
                line.substr(at + 6, 2) == "\\u" ? code_unit(line.substr(at + 8)) : std::nullopt;
            if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                return "a lone surrogate " + written + " in the JSON string";
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
            length = 12;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return "a lone surrogate " + written + " in the JSON string";
        }
        append_utf8(text, code);
        at += length;
    }
}

// Reads a line that stands for a text into `text`, or says why it stands for none.
std::optional<std::string> read_text(std::string_view line, std::string_view nul_problem,
                                     std::string& text) {
    // Escapes count only in a line that opens with a quote: `a\n` typed without one stays a
    // backslash and an `n`.
    if (holds_nul(line)) return std::string(nul_problem);
    if (line.starts_with('"')) return read_json_string(line, nul_problem, text);
    text = line;
    return std::nullopt;
}

}  // namespace

std::variant<std::vector<std::string>, FileProblem> parse_lines(std::string_view text) {
    std::vector<std::string> texts;
    const auto problem = read_lines(text, [&](std::string_view line) {
        // The new element is the empty string that decoding needs. It stays behind if the line is
        // refused, but then the whole list is dropped.
        return read_text(line, "a text cannot hold a NUL byte", texts.emplace_back());
    });
    if (problem) return *problem;
    return texts;
}

// Quotes only what `parse_lines` would misread: a line feed would split the text, a final carriage
// return would be refused and a leading quote would start a JSON string. Backslashes, tabs and
// later quotes do not call for quoting by themselves, so `a\b` stays as it is.
std::string line_for(std::string_view text) {
    if (text.find('\n') == std::string_view::npos && !text.ends_with('\r') &&
        !text.starts_with('"')) {
        return std::string(text);
    }
    std::string line = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            // Once the text is quoted, controls must be escaped, tabs too, because the decoder
            // refuses them raw.
            line += "\\t";
        } else if (byte < 0x20) {
            line += "\\u00";
            line += hex_digits[byte >> 4];
            line += hex_digits[byte & 0xF];
        } else {
            // Bytes from 0x80 up are copied unchanged, as the decoder keeps them, so text that is
            // not UTF-8 survives the round trip.
            line += c;
        }
    }
    line += '"';
    return line;
}

std::variant<std::vector<Arguments>, FileProblem> parse_args(std::string_view text) {
    // There is one run from the start, so an empty file means a single run without arguments, and
    // each separator adds one more, possibly empty.
    std::vector<Arguments> runs(1);
    const auto problem = read_lines(text, [&](std::string_view line) -> std::optional<std::string> {
        // Compared before decoding, so an argument that is itself `---` can be given as `"---"` in
        // quotes.
        if (line == "---") {
            runs.emplace_back();
            return std::nullopt;
        }
        return read_text(line, "an argument cannot hold a NUL byte", runs.back().emplace_back());
    });
    if (problem) return *problem;
    return runs;
}

std::variant<EnvironmentLines, FileProblem> parse_env(std::string_view text) {
    EnvironmentLines variables;
    const auto problem = read_lines(text, [&](std::string_view line) -> std::optional<std::string> {
        // The first `=` divides the line, so `A=b=c` sets `A` to `b=c`. With none, `substr` takes
        // the whole line as the name.
        const std::size_t equals = line.find('=');
        const std::string_view name = line.substr(0, equals);
        if (!is_name(name)) {
            return "expected NAME=VALUE or NAME, with a NAME of letters, digits and _ that does "
                   "not start with a digit";
        }
        // `NAME` alone is stored without a value, which differs from `NAME=`, whose value is the
        // empty string.
        if (equals == std::string_view::npos) {
            variables.push_back({std::string(name), std::nullopt});
            return std::nullopt;
        }
        // A NUL in the name has already failed `is_name`, so one found here is in the value.
        if (holds_nul(line)) return "a value cannot hold a NUL byte";
        variables.push_back({std::string(name), std::string(line.substr(equals + 1))});
        return std::nullopt;
    });
    if (problem) return *problem;
    return variables;
}

std::variant<std::vector<RedactionLine>, FileProblem> parse_redactions(std::string_view text) {
    std::vector<RedactionLine> redactions;
    const auto problem = read_lines(text, [&](std::string_view line) -> std::optional<std::string> {
        // The first `]` closes the token, so a token cannot contain one, while the pattern may.
        const std::size_t close = line.find(']');
        // `close < 2` refuses the empty `[]`. In `[T] x+` the bracket closes at 2, the space is at
        // 3 and the pattern starts at 4; a second space would belong to the pattern. The token is
        // stored with its brackets.
        if (!line.starts_with('[') || close == std::string_view::npos || close < 2 ||
            line.substr(close + 1, 1) != " " || close + 2 >= line.size()) {
            return "expected [TOKEN] REGEX: a non-empty token in brackets, one space, and a "
                   "pattern";
        }
        redactions.push_back(
            {std::string(line.substr(0, close + 1)), std::string(line.substr(close + 2))});
        return std::nullopt;
    });
    if (problem) return *problem;
    return redactions;
}

std::variant<std::vector<Requirement>, FileProblem> parse_requires(std::string_view text) {
    std::vector<Requirement> requirements;
    const auto problem = read_lines(text, [&](std::string_view line) -> std::optional<std::string> {
        constexpr std::string_view program = "program ";
        constexpr std::string_view variable = "variable ";
        // `program ` with nothing behind it falls through to the general message. Otherwise the
        // rest of the line is the name, spaces included.
        if (line.starts_with(program) && line.size() > program.size()) {
            if (holds_nul(line)) return "a program's name cannot hold a NUL byte";
            requirements.push_back(
                {Requirement::Kind::program, std::string(line.substr(program.size()))});
            return std::nullopt;
        }
        if (line.starts_with(variable)) {
            const std::string_view name = line.substr(variable.size());
            // Refuses an empty name and a NUL byte as well, so this branch needs no check of its
            // own for either.
            if (!is_name(name)) {
                return "expected `variable NAME`, with a NAME of letters, digits and _ that "
                       "does not start with a digit";
            }
            requirements.push_back({Requirement::Kind::variable, std::string(name)});
            return std::nullopt;
        }
        return "expected `program NAME` or `variable NAME`, one requirement a line";
    });
    if (problem) return *problem;
    return requirements;
}

}  // namespace golden
