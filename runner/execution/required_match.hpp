#pragma once
// The refusal of a run whose filters select no case, for those who want a mistyped filter to fail
// instead of passing with nothing run.

#include <optional>
#include <string>

#include "runner/registry.hpp"
#include "runner/settings/config.hpp"

namespace runner {

// The refusal's message, without "error: " and line feed, when `config` requires a match and is a
// run given filters that select no case of `registry`; nothing otherwise. The shard is left aside:
// a filter whose cases all fall to other shards matched all the same.
std::optional<std::string> unmatched_filters(const RunConfiguration& config, Registry registry);

}  // namespace runner
