#pragma once
// The test-sharding variables by which a distributed engine runs one suite in several processes,
// each process keeping one shard of the selection.

#include <optional>
#include <string>
#include <variant>

#include "runner/settings/config.hpp"
#include "runner/settings/environment.hpp"

namespace runner {

// The shard that TEST_TOTAL_SHARDS and TEST_SHARD_INDEX name, nothing when both are unset, or
// the refusal when only one is set, a value is not a number, the total is 0 or the index is not
// below the total.
std::variant<std::optional<Shard>, CommandLineError> read_shard(const Environment& environment);

// Creates the file that TEST_SHARD_STATUS_FILE names, when it is set, to tell the engine that
// the suite understands sharding; an existing file is left as it is. Returns the reason when the
// file cannot be created, without "error: " and line feed.
std::optional<std::string> announce_shard_support(const Environment& environment);

}  // namespace runner
