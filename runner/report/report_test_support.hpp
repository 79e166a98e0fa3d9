#pragma once
// Shared by the report tests: nine sample entries, results built by hand, a driver that calls the
// report operations as the runner does, a log file path of its own, and the expected whole
// outputs kept under testdata/.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/temp_dir.hpp"
#include "runner/registry.hpp"
#include "runner/report/report.hpp"
#include "runner/report/test_sinks.hpp"

namespace runner::report_test {

using namespace std::chrono_literals;
using testing_support::FailingSink;
using testing_support::RecordingSink;

// In registry order, which is byte order.
inline constexpr std::array<std::string_view, 9> sample_names = {
    "alpha", "beta", "beta::gamma", "delta", "epsilon", "gamma", "kappa", "slow_case", "zeta",
};

inline constexpr std::string_view green = "\x1b[32m";
inline constexpr std::string_view red = "\x1b[31m";
inline constexpr std::string_view yellow = "\x1b[33m";
inline constexpr std::string_view reset = "\x1b[0m";

// The case output of gamma failing an equality check as the first failure of the process.
inline constexpr std::string_view gamma_failure_output =
    "\nthread 'gamma' (4242) panicked at tests/sample_cases.cpp:120:5:\n"
    "assertion `left == right` failed: exit code mismatch\n"
    "  left: 1\n"
    " right: 0\n"
    "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";

inline RegistryEntry sample_entry(std::string_view name) {
    RegistryEntry entry;
    entry.name = name;
    entry.source_file = "tests/sample_cases.cpp";
    entry.kind = EntryKind::integration_test;
    return entry;
}

inline CaseResult result_for(std::string_view name, ResultKind kind, std::string output = {},
                             std::optional<std::chrono::nanoseconds> duration = std::nullopt) {
    CaseResult result;
    result.entry = sample_entry(name);
    result.kind = kind;
    result.output = std::move(output);
    result.duration = duration;
    return result;
}

// All nine cases passing, in registry order, with one result replaced when `failing` names it.
inline std::vector<CaseResult> nine_results(std::string_view failing = {},
                                            std::string failing_output = {}) {
    std::vector<CaseResult> results;
    for (std::string_view name : sample_names) {
        results.push_back(name == failing ? result_for(name, ResultKind::failed, failing_output)
                                          : result_for(name, ResultKind::ok));
    }
    return results;
}

// A run state as the runner hands it over before the first result, with a fixed run duration.
inline RunState fresh_state(bool show_output = false) {
    RunState state;
    state.run_duration = 2'410'000'000ns;
    state.show_output = show_output;
    return state;
}

// Hands `result` to the report and records it as the runner does: the run state keeps its output
// only when the report reads it at the end.
inline void deliver(Report& report, RunState& state, const CaseResult& result) {
    report.case_result(result, state);
    state.record(result, report.reads_output_at_finish(result.kind, state));
}

// Calls the report operations of a run over `results` in handling order. The serial style
// alternates case_start and case_result; the parallel style, with a thread for every case, starts
// all cases before the first result arrives.
inline void drive_run(Report& report, RunState& state, const std::vector<CaseResult>& results,
                      bool parallel, std::optional<std::uint64_t> shuffle_seed = std::nullopt) {
    state.total = results.size();
    report.run_start(results.size(), shuffle_seed);
    if (parallel) {
        for (const CaseResult& result : results) report.case_start(result.entry);
    }
    for (const CaseResult& result : results) {
        if (!parallel) report.case_start(result.entry);
        deliver(report, state, result);
    }
    report.run_finish(state);
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A log file path in a fresh directory of its own, removed after the test.
class LogPathTest : public testing::Test {
protected:
    platform::TempDir dir_ = std::get<platform::TempDir>(platform::TempDir::create());
    std::filesystem::path path_ = dir_.path() / "run.log";
};

// The expected output kept in runner/report/testdata/`name`, byte for byte.
inline std::string testdata(std::string_view name) {
    std::ifstream file(std::string(RUNNER_SOURCE_DIR "/report/testdata/") + std::string(name),
                       std::ios::binary);
    if (!file) return "(missing testdata file " + std::string(name) + ")";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace runner::report_test
