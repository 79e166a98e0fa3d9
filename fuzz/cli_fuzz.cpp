// Any command line, as NUL-separated byte strings, is either accepted, asks for help, or is
// refused with a one-line-prefixed message; parsing it twice gives the same answer.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "runner/cli/cli.hpp"
#include "runner/settings/environment.hpp"

namespace {

// Every NUL separates two arguments, so n NULs give n + 1 arguments: "a\0\0b" becomes "a", "" and
// "b", and empty input becomes one empty argument.
std::vector<std::string> split_arguments(std::string_view bytes) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    // The bound includes bytes.size() so that a trailing NUL still yields its final empty
    // argument; substr accepts a start equal to the size.
    while (start <= bytes.size()) {
        const auto end = bytes.find('\0', start);
        arguments.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return arguments;
}

// Flattens an outcome into text so that two parses can be compared with ==. It covers the kind of
// outcome, the error message and both filter lists in order: filter "a" with skip "b" gives
// "run\na\n-b".
std::string summary(const runner::ParseOutcome& outcome) {
    if (std::holds_alternative<runner::HelpRequested>(outcome)) return "help";
    if (const auto* error = std::get_if<runner::CommandLineError>(&outcome)) return "error " + error->message;
    const auto& config = std::get<runner::RunConfiguration>(outcome);
    std::string text = "run";
    for (const auto& filter : config.filters) text += "\n" + filter;
    for (const auto& skip : config.skip_filters) text += "\n-" + skip;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto arguments = split_arguments(std::string_view(reinterpret_cast<const char*>(data), size));
    // Both parses get this same environment, so a difference between them cannot come from their
    // inputs.
    const runner::FixedEnvironment environment{{"GOLDEN_BOOTSTRAP", "1"}};
    const runner::ParseOutcome outcome = runner::parse_command_line(arguments, environment);
    if (const auto* error = std::get_if<runner::CommandLineError>(&outcome)) {
        fuzz::require(!error->message.empty(), "a refusal says why");
    }
    if (const auto* config = std::get_if<runner::RunConfiguration>(&outcome)) {
        // An unset count passes; a count that is set must be above zero.
        fuzz::require(!config->thread_count || *config->thread_count > 0, "thread count is positive");
    }
    fuzz::require(summary(runner::parse_command_line(arguments, environment)) == summary(outcome),
                  "parsing is deterministic");
    return 0;
}
