/*
 * Tells whether a filtered run would select nothing by repeating the selection on a copy of the
 * configuration without its shard, and words the refusal from the filters.
 */
#include "runner/execution/required_match.hpp"

#include "runner/execution/selection.hpp"
#include "runner/settings/environment.hpp"

namespace runner {

std::optional<std::string> unmatched_filters(const RunConfiguration& config, Registry registry) {
    // Only name filters count here, so a run emptied by skip filters alone is not refused.
    if (!config.require_match || config.list_only || config.filters.empty()) return std::nullopt;
    RunConfiguration whole_suite = config;
    whole_suite.shard.reset();
    if (!make_selection(whole_suite, registry).entries.empty()) return std::nullopt;

    std::string message =
        config.filters.size() == 1 ? "no case matches the filter " : "no case matches the filters ";
    for (std::size_t i = 0; i < config.filters.size(); ++i) {
        if (i > 0) message += ", ";
        message += shown_in_message(config.filters[i]);
    }
    return message;
}

}  // namespace runner
