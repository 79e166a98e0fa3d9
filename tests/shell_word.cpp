/*
 * Builds a shell line to paste by passing values, program, arguments and the input path through
 * one quoting function, which leaves text bare only when a short list of characters covers it.
 */
#include "tests/shell_word.hpp"

namespace golden {
namespace {

// Characters that the shell reads as themselves, so a path made of them needs no quoting.
bool plain_shell_text(std::string_view text) {
    for (const char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' ||
                           c == '+' || c == '-';
        if (!plain) return false;
    }
    // Empty text must come out as '' or the word would vanish from the line.
    return !text.empty();
}

}  // namespace

std::string shell_word(std::string_view text) {
    if (plain_shell_text(text)) return std::string(text);
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped
            // quote added and the quoting reopened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string shell_line(const platform::Command& command,
                       const std::optional<std::filesystem::path>& input_file) {
    std::string line;
    for (const auto& [name, value] : command.environment_overrides) {
        // The name stays outside the quoting because a shell does not take a quoted name as an
        // assignment.
        line += name + "=" + shell_word(value) + " ";
    }
    line += shell_word(command.program);
    for (const std::string& argument : command.arguments) line += " " + shell_word(argument);
    if (input_file) line += " < " + shell_word(input_file->string());
    return line;
}

}  // namespace golden
