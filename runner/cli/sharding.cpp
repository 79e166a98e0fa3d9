/*
 * Turns the sharding variables of an environment into a shard or a refusal, and creates the status
 * file that a run may be asked for. Reading goes from presence to number to range and returns at
 * the first check that fails, so a message speaks of one problem even when both values are bad.
 * The two functions share no state: a status file can be asked for with no shard set. Neither
 * prints anything; the error text goes back to the caller.
 */
#include "runner/cli/sharding.hpp"

#include <string>

#include "platform/file.hpp"
#include "runner/cli/decimal.hpp"

namespace runner {

namespace {

std::string backquoted(std::string_view text) { return "`" + std::string(text) + "`"; }

}  // namespace

std::variant<std::optional<Shard>, CommandLineError> read_shard(const Environment& environment) {
    const std::optional<std::string> total_text = environment.get(variable::total_shards);
    const std::optional<std::string> index_text = environment.get(variable::shard_index);
    // An empty optional is a valid answer, not an error: no sharding was asked for.
    if (!total_text && !index_text) return std::optional<Shard>();
    // Half a pair would make every process run the whole selection, each case many times.
    if (!total_text || !index_text) {
        const std::string_view set = total_text ? variable::total_shards : variable::shard_index;
        const std::string_view unset = total_text ? variable::shard_index : variable::total_shards;
        return CommandLineError{std::string(set) + " is set but " + std::string(unset) +
                                " is not; set both or neither"};
    }

    const auto total = parse_decimal(*total_text);
    if (const auto* error = std::get_if<DecimalError>(&total)) {
        return CommandLineError{std::string(variable::total_shards) + " must be a number > 0 (was " +
                                backquoted(*total_text) + ": " + std::string(reason_text(*error)) +
                                ")"};
    }
    // Zero parses without error, so it needs a check of its own. The range check below would
    // refuse 0 of 0 as well, but would blame the index.
    if (std::get<std::uint64_t>(total) == 0) {
        return CommandLineError{std::string(variable::total_shards) +
                                " must be a number > 0 (was `0`)"};
    }
    const auto index = parse_decimal(*index_text);
    if (const auto* error = std::get_if<DecimalError>(&index)) {
        return CommandLineError{std::string(variable::shard_index) + " must be a number (was " +
                                backquoted(*index_text) + ": " + std::string(reason_text(*error)) +
                                ")"};
    }

    const Shard shard{std::get<std::uint64_t>(index), std::get<std::uint64_t>(total)};
    // Indices count from 0: with 3 shards, 2 is the last one accepted and 3 is refused.
    if (shard.index >= shard.total) {
        return CommandLineError{std::string(variable::shard_index) + " must be less than " +
                                std::string(variable::total_shards) + " (was " +
                                std::to_string(shard.index) + " of " +
                                std::to_string(shard.total) + ")"};
    }
    return std::optional<Shard>(shard);
}

std::optional<std::string> announce_shard_support(const Environment& environment) {
    const std::optional<std::string> path = environment.get(variable::shard_status_file);
    if (!path) return std::nullopt;
    // Opening is enough, as the file's existence is the signal; nothing is written into it here.
    const auto created = platform::open_for_writing(*path, platform::ExistingFile::keep);
    if (const auto* error = std::get_if<platform::OsError>(&created)) {
        return "failed to create the shard status file " + *path + ": " + error->describe();
    }
    return std::nullopt;
}

}  // namespace runner
