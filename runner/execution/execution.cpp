#include "runner/execution/execution.hpp"

#include <algorithm>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/stacked_thread.hpp"
#include "platform/thread.hpp"
#include "runner/execution/case_exchange.hpp"
#include "runner/execution/selection.hpp"
#include "runner/execution/worker.hpp"
#include "runner/failure.hpp"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// Whether a result ends the run under fail-fast.
bool stops_run(ResultKind kind, bool fail_fast) {
    return fail_fast && (kind == ResultKind::failed || kind == ResultKind::failed_with_message ||
                         kind == ResultKind::time_limit_exceeded);
}

class Run {
public:
    Run(const RunConfiguration& config, Report& report, const ExecutionClock& clock)
        : config_(config),
          report_(report),
          clock_(clock),
          case_settings_{!config.no_capture, config.time_limits, config.backtrace,
                         config.coloured_report} {
        state_.show_output = config.show_output;
    }

    bool execute(Registry registry, std::uint64_t thread_count) {
        const Clock::time_point started = Clock::now();
        const Selection selection = make_selection(config_, registry);
        state_.filtered_out = selection.filtered_out;
        const auto seed = settle_shuffle_seed(config_, clock_.system_now());
        state_.total = selection.entries.size();
        // Most cases pass: one allocation instead of a copy of the whole record at every growth.
        state_.passes.reserve(state_.total);
        state_.arrivals.reserve(state_.total);
        report_.run_start(state_.total, seed);
        const RunOrder order = put_in_run_order(selection, config_.run_benchmarks, seed);
        cases_ = &order.cases;
        exchange_ = std::make_shared<CaseExchange>(order.cases.size());
        const bool stopped = thread_count > 1 ? run_parallel(thread_count) : run_serial();
        if (!stopped) {
            for (const RegistryEntry& benchmark : order.benchmarks) {
                report_.case_start(benchmark);
                CaseResult result = run_case(benchmark, case_settings_, "main");
                if (result.kind == ResultKind::ok) result.kind = ResultKind::benchmark;
                handle(result);
            }
        }
        state_.run_duration = Clock::now() - started;
        report_.run_finish(state_);
        return state_.failed == 0;
    }

private:
    struct Running {
        std::uint64_t index;
        std::optional<Clock::time_point> deadline;
        platform::StackedThread thread;
    };

    // Cases still running when the run ends early (fail-fast, an output error, a stop of the
    // runner) are abandoned: their results are never taken and they are not waited for.
    struct AbandonOnExit {
        std::list<Running>& running;
        CaseExchange& exchange;
        ~AbandonOnExit() {
            exchange.stop();
            for (Running& item : running) {
                if (item.thread.joinable()) item.thread.detach();
            }
        }
    };

    bool reported_ignored(const RegistryEntry& entry) const {
        return entry.ignored || !config_.run_cases;
    }

    // The case's own thread, which delivers its result and, in a parallel run that goes on,
    // starts the next case. Throws as StackedThread does.
    platform::StackedThread case_thread(std::uint64_t index) {
        const RegistryEntry& entry = (*cases_)[index];
        return platform::StackedThread(
            stacks_, [index, entry, settings = case_settings_, fail_fast = config_.fail_fast,
                      exchange = exchange_] {
                platform::set_os_thread_name(entry.name);
                CaseResult result = run_case(entry, settings, entry.name);
                const bool goes_on = !stops_run(result.kind, fail_fast);
                exchange->deliver({index, std::move(result), std::nullopt}, goes_on);
            });
    }

    // Starts the case at `index` on the coordinating thread's behalf; its result arrives through
    // the exchange.
    platform::StackedThread start(std::uint64_t index) {
        const RegistryEntry& entry = (*cases_)[index];
        if (reported_ignored(entry)) {
            CaseResult ignored;
            ignored.entry = entry;
            ignored.kind = ResultKind::ignored;
            exchange_->deliver({index, std::move(ignored), std::nullopt}, false);
            return {};
        }
        try {
            return case_thread(index);
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::resource_unavailable_try_again) {
                fail("failed to spawn thread to run test: " + std::string(error.what()));
            }
            // Out of threads: the coordinating thread runs the case itself, under its name.
            exchange_->deliver({index, run_case(entry, case_settings_, entry.name), std::nullopt},
                               false);
            return {};
        }
    }

    // What a finished case's thread may start: a case that runs, on a thread to be had now. Left
    // to the coordinating thread otherwise, which then meets what refused the thread itself.
    std::optional<StartedCase> start_as_successor(std::uint64_t index) {
        if (reported_ignored((*cases_)[index])) return std::nullopt;
        try {
            return StartedCase{index, Clock::now(), case_thread(index)};
        } catch (const std::system_error&) {
            return std::nullopt;
        }
    }

    // Returns whether fail-fast stopped the run.
    bool run_serial() {
        for (std::uint64_t index = 0; index < cases_->size(); ++index) {
            report_.case_start((*cases_)[index]);
            platform::StackedThread worker = start(index);
            Completion completion = *exchange_->next_completion(std::nullopt);
            if (worker.joinable()) worker.join();
            if (handle(completion.result)) return true;
        }
        return false;
    }

    bool run_parallel(std::uint64_t thread_count) {
        std::list<Running> running;
        const AbandonOnExit abandon{running, *exchange_};
        exchange_->hand_over([this](std::uint64_t index) { return start_as_successor(index); });
        // A thread that has delivered its result is only ending: it is joined once the next cases
        // have started, so that its teardown never delays them.
        platform::StackedThread ending;
        for (;;) {
            const auto taken = exchange_->take_next(thread_count - running.size());
            for (std::uint64_t index = taken.first; index < taken.last; ++index) {
                report_.case_start((*cases_)[index]);
                const auto deadline = Clock::now() + clock_.timeout_notice_after;
                running.push_back(Running{index, deadline, start(index)});
            }
            if (running.empty()) return false;
            if (ending.joinable()) ending.join();
            // Deliveries that started the next case wake nobody; they are taken at the latest then.
            Clock::time_point earliest = Clock::now() + clock_.report_delay;
            for (const Running& item : running) {
                if (item.deadline && *item.deadline < earliest) earliest = *item.deadline;
            }
            std::optional<Completion> completion = exchange_->next_completion(earliest);
            const Clock::time_point now = Clock::now();
            for (Running& item : running) {
                if (item.deadline && *item.deadline <= now) {
                    item.deadline.reset();
                    report_.case_timeout((*cases_)[item.index]);
                }
            }
            if (!completion) continue;
            const auto finished = std::find_if(running.begin(), running.end(), [&](const Running& r) {
                return r.index == completion->index;
            });
            ending = std::move(finished->thread);
            running.erase(finished);
            // Tracked before the result is handled, so that a run ending there abandons it too.
            std::optional<StartedCase>& successor = completion->successor;
            if (successor) {
                running.push_back(Running{successor->index,
                                          successor->at + clock_.timeout_notice_after,
                                          std::move(successor->thread)});
            }
            if (handle(completion->result)) return true;
            if (successor) report_.case_start((*cases_)[successor->index]);
        }
    }

    // Reports and counts a result; returns whether fail-fast ends the run here.
    bool handle(CaseResult& result) {
        report_.case_result(result, state_);
        const bool stops = stops_run(result.kind, config_.fail_fast);
        // The output moves on, or goes now when no report reads it at the end: a failure's may be
        // hundreds of megabytes.
        const bool keep_output = report_.reads_output_at_finish(result.kind, state_);
        state_.record(std::move(result), keep_output);
        return stops;
    }

    const RunConfiguration& config_;
    Report& report_;
    const ExecutionClock& clock_;
    const CaseSettings case_settings_;
    // Before the threads, which give their stacks back here as they are joined.
    platform::ThreadStacks stacks_;
    RunState state_;
    const std::vector<RegistryEntry>* cases_ = nullptr;  // in run order
    // Shared with the case threads, which abandoned cases keep delivering into after the run.
    std::shared_ptr<CaseExchange> exchange_;
};

}  // namespace

bool run_selection(const RunConfiguration& config, Registry registry, Report& report,
                   std::uint64_t thread_count, const ExecutionClock& clock) {
    Run run(config, report, clock);
    return run.execute(registry, thread_count);
}

void list_selection(const RunConfiguration& config, Registry registry, Report& report) {
    report.discovery_start();
    ListingCounts counts;
    for (const RegistryEntry& entry : make_selection(config, registry).entries) {
        const std::string_view kind_word = entry.benchmark ? "benchmark" : "test";
        ++(entry.benchmark ? counts.benchmarks : counts.tests);
        if (entry.ignored) ++counts.ignored;
        report.case_discovered(entry, kind_word);
    }
    report.discovery_finish(counts);
}

}  // namespace runner
