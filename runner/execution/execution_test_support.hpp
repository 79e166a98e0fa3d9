#pragma once
// Shared by the execution, entry and notice tests: registry entries for synthetic case functions,
// and a report that records the operations a run or listing calls on it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runner/capture.hpp"
#include "runner/failure.hpp"
#include "runner/registry.hpp"
#include "runner/report/report.hpp"

namespace runner::execution_test {

// Case functions that several tests share.
inline void passes() {}
inline void fails() { fail("it broke"); }
inline void prints() {
    print_out("out line\n");
    print_err("err line\n");
}
inline void sleeps_5ms() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

inline RegistryEntry entry_of(std::string_view name, CaseFunction function,
                              EntryKind kind = EntryKind::integration_test) {
    RegistryEntry entry;
    entry.name = name;
    entry.source_file = "runner/synthetic_cases.cpp";
    entry.start_line = 7;
    entry.start_column = 4;
    entry.kind = kind;
    entry.function = function;
    return entry;
}

inline RegistryEntry ignored(RegistryEntry entry,
                             std::optional<std::string_view> message = std::nullopt) {
    entry.ignored = true;
    entry.ignore_message = message;
    return entry;
}

enum class Operation {
    run_start,
    case_start,
    case_timeout,
    case_result,
    run_finish,
    discovery_start,
    case_discovered,
    discovery_finish,
};

// One call on the report, with what it was given.
struct Call {
    Operation operation = Operation::run_start;
    std::string name;                // of the entry, where the operation has one
    std::uint64_t count = 0;         // run_start: the number of cases
    std::optional<std::uint64_t> seed;
    ResultKind kind = ResultKind::ok;
    std::string message;
    std::string output;
    std::optional<std::chrono::nanoseconds> duration;
    std::string kind_word;           // case_discovered
    // The counters as the report saw them (case_result, run_finish).
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::uint64_t ignored = 0;
};

class RecordingReport final : public Report {
public:
    void run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) override {
        Call& call = add(Operation::run_start);
        call.count = case_count;
        call.seed = shuffle_seed;
    }
    void case_start(const RegistryEntry& entry) override { add(Operation::case_start, entry.name); }
    void case_timeout(const RegistryEntry& entry) override {
        add(Operation::case_timeout, entry.name);
        if (on_timeout) on_timeout();
    }
    void case_result(const CaseResult& result, const RunState& state) override {
        Call& call = add(Operation::case_result, result.entry.name, &state);
        call.kind = result.kind;
        call.message = result.message;
        call.output = result.output;
        call.duration = result.duration;
        if (on_result) on_result(result);
    }
    void run_finish(const RunState& state) override {
        add(Operation::run_finish, {}, &state);
        final_state = state;
    }
    void discovery_start() override { add(Operation::discovery_start); }
    void case_discovered(const RegistryEntry& entry, std::string_view kind_word) override {
        add(Operation::case_discovered, entry.name).kind_word = kind_word;
    }
    void discovery_finish(const ListingCounts& counts) override {
        add(Operation::discovery_finish);
        listing_counts = counts;
    }

    // The calls of one operation, in order.
    std::vector<Call> of(Operation operation) const {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.operation == operation) found.push_back(call);
        }
        return found;
    }

    std::vector<std::string> names_of(Operation operation) const {
        std::vector<std::string> names;
        for (const Call& call : of(operation)) names.push_back(call.name);
        return names;
    }

    // "start NAME" / "result NAME" / "timeout NAME" for the per-case operations, in call order.
    std::vector<std::string> case_sequence() const {
        std::vector<std::string> sequence;
        for (const Call& call : calls) {
            switch (call.operation) {
                case Operation::case_start: sequence.push_back("start " + call.name); break;
                case Operation::case_result: sequence.push_back("result " + call.name); break;
                case Operation::case_timeout: sequence.push_back("timeout " + call.name); break;
                default: break;
            }
        }
        return sequence;
    }

    std::vector<Call> calls;
    RunState final_state;
    ListingCounts listing_counts;
    // Called on the coordinating thread after a case_timeout or case_result has been recorded.
    std::function<void()> on_timeout;
    std::function<void(const CaseResult&)> on_result;

private:
    Call& add(Operation operation, std::string_view name = {}, const RunState* state = nullptr) {
        Call& call = calls.emplace_back();
        call.operation = operation;
        call.name = name;
        if (state != nullptr) {
            call.passed = state->passed;
            call.failed = state->failed;
            call.ignored = state->ignored;
        }
        return call;
    }
};

}  // namespace runner::execution_test
