#pragma once
// What to run: the program, its arguments, environment and input, and how long to wait for it.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct Command {
    std::string program;  // a path, or a bare name looked up on PATH
    std::vector<std::string> arguments{};
    // Set in the child on top of the inherited environment, in this order.
    std::vector<std::pair<std::string, std::string>> environment_overrides{};
    // Inherited variables the child does not get; an override of the same name still applies.
    std::vector<std::string> removed_variables{};
    // Where the program starts; empty: where the caller is. A relative program path is found
    // from there.
    std::string working_directory{};
    // How long to keep reading after the program has exited, for output that something it left
    // running still holds open.
    std::chrono::milliseconds lingering_output_grace{1000};
    // How long the program may run; when it passes, the program's whole process group is ended.
    std::optional<std::chrono::milliseconds> time_limit{};
    // What the program reads on its standard input, which ends after these bytes; empty gives an
    // input that ends at once. The program need not read it all.
    std::string standard_input{};

    Command& arg(std::string argument) {
        arguments.push_back(std::move(argument));
        return *this;
    }
};

}  // namespace platform
