#pragma once
// Shared by the console report tests: the nine golden entries, results built by hand, a driver that
// calls the report operations as the runner does, and sinks that record or refuse writes.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/report/output.hpp"
#include "runner/registry.hpp"
#include "runner/report/report.hpp"

namespace runner::console_test {

using namespace std::chrono_literals;

inline constexpr std::array<std::string_view, 9> golden_names = {
    "golden_cleanup_session_empty", "golden_deliver",          "golden_deliver_no_target",
    "golden_list_empty",            "golden_session_resume_empty", "golden_setup",
    "golden_stop_all",              "golden_stop_nonexistent", "golden_unknown_cmd",
};

inline constexpr std::string_view green = "\x1b[32m";
inline constexpr std::string_view red = "\x1b[31m";
inline constexpr std::string_view yellow = "\x1b[33m";
inline constexpr std::string_view reset = "\x1b[0m";

// The case output of golden_setup failing its exit-code check as the first failure of the process.
inline constexpr std::string_view setup_failure_output =
    "\nthread 'golden_setup' (4242) panicked at tests/golden_vask.cpp:120:5:\n"
    "assertion `left == right` failed: exit code mismatch for setup\n"
    "  left: 1\n"
    " right: 0\n"
    "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";

inline RegistryEntry golden_entry(std::string_view name) {
    RegistryEntry entry;
    entry.name = name;
    entry.source_file = "tests/golden_vask.cpp";
    entry.kind = EntryKind::integration_test;
    return entry;
}

inline CaseResult result_for(std::string_view name, ResultKind kind, std::string output = {},
                             std::optional<std::chrono::nanoseconds> duration = std::nullopt) {
    CaseResult result;
    result.entry = golden_entry(name);
    result.kind = kind;
    result.output = std::move(output);
    result.duration = duration;
    return result;
}

// All nine cases passing, in registry order, with one result replaced when `failing` names it.
inline std::vector<CaseResult> nine_results(std::string_view failing = {},
                                            std::string failing_output = {}) {
    std::vector<CaseResult> results;
    for (std::string_view name : golden_names) {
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

// What the runner does with a result after case_result.
inline void record(RunState& state, const CaseResult& result) {
    EntryOutput item{result.entry, result.output};
    switch (result.kind) {
        case ResultKind::ok: ++state.passed; state.passes.push_back(item); break;
        case ResultKind::failed: ++state.failed; state.failures.push_back(item); break;
        case ResultKind::failed_with_message:
            ++state.failed;
            item.output += "note: " + result.message;
            state.failures.push_back(item);
            break;
        case ResultKind::ignored: ++state.ignored; state.ignores.push_back(item); break;
        case ResultKind::benchmark: ++state.measured; break;
        case ResultKind::time_limit_exceeded:
            ++state.failed;
            state.time_failures.push_back(item);
            break;
    }
}

// Calls the report operations of a run over `results` in handling order. The serial style
// alternates case_start and case_result; the parallel style, with a thread for every case, starts
// all cases before the first result arrives.
inline bool drive_run(Report& report, RunState& state, const std::vector<CaseResult>& results,
                      bool parallel, std::optional<std::uint64_t> shuffle_seed = std::nullopt) {
    state.total = results.size();
    report.run_start(results.size(), shuffle_seed);
    if (parallel) {
        for (const CaseResult& result : results) report.case_start(result.entry);
    }
    for (const CaseResult& result : results) {
        if (!parallel) report.case_start(result.entry);
        report.case_result(result, state);
        record(state, result);
    }
    return report.run_finish(state);
}

// Keeps every write as a separate piece, so tests see how a text was split.
class RecordingSink final : public Sink {
public:
    void write(std::string_view bytes) override { pieces_.emplace_back(bytes); }
    const std::vector<std::string>& pieces() const { return pieces_; }
    std::string text() const {
        std::string all;
        for (const std::string& piece : pieces_) all += piece;
        return all;
    }

private:
    std::vector<std::string> pieces_;
};

class FailingSink final : public Sink {
public:
    void write(std::string_view) override { throw OutputError("No space left on device"); }
};

}  // namespace runner::console_test
