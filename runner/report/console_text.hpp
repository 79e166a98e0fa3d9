#pragma once
// The texts that the pretty and the terse console reports share. Each function returns one piece,
// ready to be written in one go, except the results section, which is written in pieces.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/registry.hpp"
#include "runner/report/output.hpp"
#include "runner/report/report.hpp"

namespace runner {

// Seconds with three decimals and "s", as in "0.500s". Rounds the exact nanosecond value to the
// nearest millisecond, a tie to the even neighbour.
std::string format_case_duration(std::chrono::nanoseconds duration);

// Seconds with two decimals and "s", as in "2.41s". Rounds like format_case_duration.
std::string format_run_duration(std::chrono::nanoseconds duration);

// "test" for exactly one case, "tests" otherwise (0 included).
std::string_view test_noun(std::uint64_t count);

// An empty line, then "running N tests", with the seed when the run is shuffled.
std::string run_header(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed);

// "test NAME ... ", the start of a pretty case line.
std::string case_line_start(const RegistryEntry& entry);

// The notice for a case that has been running for 60 seconds or more.
std::string timeout_line(const RegistryEntry& entry);

// Writes a section headed `heading`: the output blocks of the entries with output, in list order,
// then the heading again and the names of all entries in ascending byte order. It goes out in
// pieces, so a long output is never copied into a whole section.
void write_results_section(Sink& out, std::string_view heading,
                           const std::vector<EntryOutput>& entries);

// An empty line, the counters of `state` with "ok" or "FAILED", the run duration, an empty line.
std::string summary_line(const RunState& state, bool colour);

// "NAME: KIND\n", one entry of a listing.
std::string listing_line(const RegistryEntry& entry, std::string_view kind_word);

}  // namespace runner
