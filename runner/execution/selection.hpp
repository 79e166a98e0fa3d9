#pragma once
// Which registry entries take part in a run or listing, and in which order a run starts them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "runner/settings/config.hpp"
#include "runner/registry.hpp"

namespace runner {

struct Selection {
    // In registry order, each with its ignored flag as the ignored mode leaves it.
    std::vector<RegistryEntry> entries;
    // How many registry entries the selection left out.
    std::uint64_t filtered_out = 0;
};

// The same for a run and a listing: filters, skip filters, expected failures, ignored mode, then
// the shard (the entries at positions p with p % total == index).
Selection make_selection(const RunConfiguration& config, Registry registry);

// The seed of a shuffled run: the given one, else (when shuffling) the system time in
// nanoseconds since 1970, else nothing. Called once per run, never for a listing. A clock set
// before 1970 stops the runner through `fail`.
std::optional<std::uint64_t> settle_shuffle_seed(const RunConfiguration& config,
                                                 std::chrono::system_clock::time_point now);

struct RunOrder {
    std::vector<RegistryEntry> cases;       // in the order in which they start
    std::vector<RegistryEntry> benchmarks;  // after all cases, in selection order
};

// Benchmark entries run apart only when `run_benchmarks` is set; otherwise they run as cases.
// With a seed, the cases are shuffled; the same seed and selection always give the same order.
RunOrder put_in_run_order(const Selection& selection, bool run_benchmarks,
                          std::optional<std::uint64_t> seed);

}  // namespace runner
