/*
 * Turns the registry into the cases of a run. make_selection drops entries by name, expected
 * failure, ignored mode and shard; put_in_run_order then sets benchmarks apart if asked to and,
 * given a seed, shuffles the cases. The shuffle depends on nothing but the seed, the number of
 * cases and their names in order. settle_shuffle_seed supplies that seed and uses the passed time
 * only when none was given.
 */
#include "runner/execution/selection.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "runner/failure.hpp"
#include "runner/execution/siphash.hpp"

namespace runner {

namespace {

// An empty list matches nothing, so a caller for whom no filters means no restriction must test
// for that first.
bool matches_any(std::string_view name, const std::vector<std::string>& filters, bool exact) {
    return std::any_of(filters.begin(), filters.end(), [&](const std::string& filter) {
        return exact ? name == filter : name.find(filter) != std::string_view::npos;
    });
}

// Least significant byte first whatever the machine's byte order, so hashes agree across
// platforms: 0x0102 becomes 02 01 and six zero bytes.
void append_u64_le(std::string& bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t order_hash_of_pair(std::uint64_t state, std::uint64_t extra) {
    std::string bytes;
    bytes.reserve(16);
    append_u64_le(bytes, state);
    append_u64_le(bytes, extra);
    return siphash13_zero_key(bytes);
}

void shuffle_cases(std::vector<RegistryEntry>& cases, std::uint64_t seed) {
    const std::size_t n = cases.size();

    // Every name is a plain, fixed one, marked by a 0 before its bytes.
    std::string described;
    append_u64_le(described, n);
    for (const RegistryEntry& entry : cases) {
        append_u64_le(described, 0);
        described.append(entry.name);
        // Together with the marker before it, this byte bounds the name, so the lists ab, c and a,
        // bc give different bytes.
        described.push_back(static_cast<char>(0xff));
    }
    const std::uint64_t extra = siphash13_zero_key(described);

    std::uint64_t state = seed;
    for (std::size_t i = 0; i < n; ++i) {
        state = order_hash_of_pair(state, extra);
        // Picks among the positions not yet settled, i to n - 1, so the divisor is at least 1.
        // With n = 5, i = 2 and a state of 10, 10 % 3 is 1 and j is 3.
        const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
        std::swap(cases[i], cases[j]);
    }
}

// Round-robin by position, so every shard gets a fair share whatever the names.
void keep_shard(std::vector<RegistryEntry>& entries, Shard shard) {
    std::vector<RegistryEntry> kept;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        // With a total of 3, shard 1 keeps positions 1, 4, 7 and so on. The total must not be 0,
        // since it divides.
        if (position % shard.total == shard.index) kept.push_back(entries[position]);
    }
    entries = std::move(kept);
}

}  // namespace

Selection make_selection(const RunConfiguration& config, Registry registry) {
    Selection selection;
    selection.entries.reserve(registry.size());
    for (const RegistryEntry& entry : registry) {
        if (!config.filters.empty() && !matches_any(entry.name, config.filters, config.exact)) {
            continue;
        }
        if (matches_any(entry.name, config.skip_filters, config.exact)) continue;
        if (config.exclude_expected_failures && entry.failure_expectation.expects_failure()) {
            continue;
        }
        if (config.ignored_mode == IgnoredMode::only && !entry.ignored) continue;

        RegistryEntry kept = entry;
        // Only the copy loses its mark; the registry's entry keeps it.
        if (config.ignored_mode != IgnoredMode::normal) kept.ignored = false;
        selection.entries.push_back(kept);
    }
    // Comes last because positions count only the entries that passed the filters. The count below
    // then includes entries left to other shards.
    if (config.shard) keep_shard(selection.entries, *config.shard);
    selection.filtered_out = registry.size() - selection.entries.size();
    return selection;
}

std::optional<std::uint64_t> settle_shuffle_seed(const RunConfiguration& config,
                                                 std::chrono::system_clock::time_point now) {
    // A given seed wins even when shuffle is not set.
    if (config.shuffle_seed) return config.shuffle_seed;
    if (!config.shuffle) return std::nullopt;

    const auto since_epoch = now.time_since_epoch();
    if (since_epoch < std::chrono::system_clock::duration::zero()) {
        fail("Failed to get system time: the system clock is set before "
             "1970-01-01 00:00:00 UTC");
    }
    // Only the low 64 bits of the nanosecond count are kept.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

RunOrder put_in_run_order(const Selection& selection, bool run_benchmarks,
                          std::optional<std::uint64_t> seed) {
    RunOrder order;
    order.cases.reserve(selection.entries.size());
    for (const RegistryEntry& entry : selection.entries) {
        if (run_benchmarks && entry.benchmark) {
            order.benchmarks.push_back(entry);
        } else {
            order.cases.push_back(entry);
        }
    }
    if (seed) shuffle_cases(order.cases, *seed);
    return order;
}

}  // namespace runner
