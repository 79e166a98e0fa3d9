#pragma once
// The settings of one run, built once from the command line and the environment.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/registry.hpp"

namespace runner {

enum class IgnoredMode { normal, include, only };
enum class ColourChoice { automatic, always, never };
enum class OutputFormat { pretty, terse, json, junit };

struct TimeThreshold {
    std::chrono::nanoseconds warn;
    std::chrono::nanoseconds critical;
};

struct TimeLimits {
    bool enforce = false;
    TimeThreshold unit_test{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    TimeThreshold integration_test{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    TimeThreshold doc_test{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    TimeThreshold other{std::chrono::seconds(60), std::chrono::seconds(120)};

    const TimeThreshold& for_kind(EntryKind kind) const {
        switch (kind) {
            case EntryKind::unit_test: return unit_test;
            case EntryKind::integration_test: return integration_test;
            case EntryKind::doc_test: return doc_test;
            case EntryKind::other: break;
        }
        return other;
    }
};

// One of `total` parts of the selection, for engines that spread a suite over several processes.
struct Shard {
    std::uint64_t index = 0;  // less than total
    std::uint64_t total = 1;
};

struct RunConfiguration {
    bool list_only = false;
    std::vector<std::string> filters;
    bool exact = false;
    // A run given filters that select no case is refused instead of passing with nothing run.
    bool require_match = false;
    std::vector<std::string> skip_filters;
    IgnoredMode ignored_mode = IgnoredMode::normal;
    bool run_cases = true;
    bool run_benchmarks = false;
    std::optional<std::string> log_path;
    std::optional<std::string> xml_output_path;  // the XML report also goes there
    bool no_capture = false;
    ColourChoice colour = ColourChoice::automatic;
    OutputFormat format = OutputFormat::pretty;
    // Whether the run's report is coloured, which lets the cases colour their output too: settled
    // once for the run from `colour`, `format` and the console, after the command line is read.
    bool coloured_report = false;
    bool show_output = false;
    std::optional<std::uint64_t> thread_count;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<TimeLimits> time_limits;
    bool fail_fast = false;
    bool force_in_process = false;
    bool exclude_expected_failures = false;
    std::optional<Shard> shard;
    bool backtrace = false;  // failure notices end with a stack trace
};

// A refused command line or sharding variable. The message has no "error: " prefix and no line
// feed.
struct CommandLineError {
    std::string message;
};

}  // namespace runner
