// vask: keeps named listeners in a per-user state directory and delivers messages to them.

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "errors.hpp"

namespace {

constexpr std::size_t usage_column = 30;

void print_usage_line(std::ostream& out, std::string_view left, std::string_view summary) {
    std::string line = "  " + std::string{left};
    // Pads to the summary column, or leaves two spaces after a longer left part: "  setup <id>"
    // has 12 characters and gets 18 spaces, while a line of 29 grows to 31.
    line.resize(std::max(usage_column, line.size() + 2), ' ');
    out << line << summary << '\n';
}

void print_usage(std::ostream& out) {
    out << "Usage: vask <command> [args]\n\nCommands:\n";
    for (const auto& command : vask::command_table()) {
        std::string left{command.name};
        if (!command.synopsis.empty()) left += " " + std::string{command.synopsis};
        print_usage_line(out, left, command.summary);
    }
    out << "\nOptions:\n";
    print_usage_line(out, "-h, --help", "Show this help");
    out << "\nState is kept in $ZPA_HOME, or in $HOME/.zpa when ZPA_HOME is unset or empty.\n";
}

// Gives null for an unknown name; otherwise the pointer leads into the static table and needs no
// release.
const vask::CommandEntry* find_command(std::string_view name) {
    const auto table = vask::command_table();
    const auto found = std::ranges::find(table, name, &vask::CommandEntry::name);
    return found == table.end() ? nullptr : &*found;
}

int run(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) {
        print_usage(std::cerr);
        return 2;
    }
    const auto name = arguments.front();
    if (name == "-h" || name == "--help") {
        print_usage(std::cout);
        // Flushing here turns a failed write of the help text into status 1.
        return std::cout.flush() ? 0 : 1;
    }
    const auto* command = find_command(name);
    if (command == nullptr) {
        std::cerr << "vask: unknown command '" << name << "'\n";
        print_usage(std::cerr);
        return 2;
    }
    // UsageError is caught here rather than in main because the command is known here, and its
    // name and synopsis go into the message. Other exceptions pass through to main.
    try {
        // The list is not empty at this point, so dropping the command's name leaves a valid span,
        // possibly of length 0.
        return command->run(vask::Arguments{arguments}.subspan(1));
    } catch (const vask::UsageError& error) {
        std::cerr << "vask " << command->name << ": " << error.what() << "\nUsage: vask "
                  << command->name << (command->synopsis.empty() ? "" : " ") << command->synopsis
                  << '\n';
        return 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Skips the program name. The views refer to argv's own strings, which last until the
        // program ends.
        return run(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const vask::NoStateRootError& error) {
        // This handler must stand before the one for std::exception, the base of NoStateRootError,
        // or the status would be 1 instead of 2.
        std::cerr << "vask: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "vask: " << error.what() << '\n';
        return 1;
    }
}
