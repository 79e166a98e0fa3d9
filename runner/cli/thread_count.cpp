/*
 * Falls through three sources and returns at the first that gives a count; a bad variable stops
 * the runner instead of falling through to the processor count.
 */
#include "runner/cli/thread_count.hpp"

#include <string>
#include <variant>

#include "platform/thread.hpp"
#include "runner/cli/decimal.hpp"
#include "runner/failure.hpp"

namespace runner {

std::uint64_t effective_thread_count(const RunConfiguration& config,
                                     const Environment& environment) {
    if (config.thread_count) return *config.thread_count;
    if (const std::optional<std::string> value = environment.get(variable::threads)) {
        const auto parsed = parse_decimal(*value);
        const auto* count = std::get_if<std::uint64_t>(&parsed);
        // Null means the text did not parse; zero parses but could run nothing. `fail` must not
        // return, since the pointer is read below.
        if (count == nullptr || *count == 0) {
            fail(std::string(variable::threads) + " is `" + *value +
                 "`, should be a positive integer.");
        }
        return *count;
    }
    return platform::logical_processor_count();
}

}  // namespace runner
