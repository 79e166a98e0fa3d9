#include "snapshot/tool/shell_word.hpp"

#include "golden/platform/utf8.hpp"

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
    return !text.empty();
}

struct Character {
    std::string_view bytes;
    // Written as octal escapes: controls (C0, DEL and the C1 range U+0080 to U+009F, on which a
    // terminal may act instead of showing them) and bytes that are no UTF-8 (which a report shows
    // as U+FFFD) would not reach a reader, nor a paste, as they are.
    bool escaped;
};

Character first_character(std::string_view text) {
    const std::size_t length = platform::utf8_sequence_length(text);
    if (length == 0) return {text.substr(0, 1), true};
    const auto lead = static_cast<unsigned char>(text[0]);
    const bool c1 = lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    return {text.substr(0, length), lead < 0x20 || lead == 0x7F || c1};
}

bool shows_as_itself(std::string_view text) {
    while (!text.empty()) {
        const Character character = first_character(text);
        if (character.escaped) return false;
        text.remove_prefix(character.bytes.size());
    }
    return true;
}

void append_octal(std::string& quoted, unsigned char byte) {
    quoted += '\\';
    quoted += static_cast<char>('0' + (byte >> 6));
    quoted += static_cast<char>('0' + ((byte >> 3) & 7));
    quoted += static_cast<char>('0' + (byte & 7));
}

// Bash's $'...' form, in which every byte can be written with printable characters alone. Octal
// escapes take three digits, so a digit after one is not read into it.
std::string ansi_c_quoted(std::string_view text) {
    std::string quoted = "$'";
    while (!text.empty()) {
        const Character character = first_character(text);
        if (character.escaped) {
            for (const char byte : character.bytes) {
                append_octal(quoted, static_cast<unsigned char>(byte));
            }
        } else {
            if (character.bytes == "\\" || character.bytes == "'") quoted += '\\';
            quoted += character.bytes;
        }
        text.remove_prefix(character.bytes.size());
    }
    quoted += '\'';
    return quoted;
}

}  // namespace

std::string shell_word(std::string_view text) {
    if (plain_shell_text(text)) return std::string(text);
    if (!shows_as_itself(text)) return ansi_c_quoted(text);
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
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
    if (!command.working_directory.empty()) {
        line += "cd " + shell_word(command.working_directory) + " && ";
    }
    if (!command.removed_variables.empty()) {
        line += "env";
        for (const std::string& name : command.removed_variables) line += " -u " + shell_word(name);
        line += " ";
    }
    for (const auto& [name, value] : command.environment_overrides) {
        line += name + "=" + shell_word(value) + " ";
    }
    line += shell_word(command.program);
    for (const std::string& argument : command.arguments) line += " " + shell_word(argument);
    if (input_file) line += " < " + shell_word(input_file->string());
    return line;
}

}  // namespace golden
