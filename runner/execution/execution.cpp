#include "runner/execution/execution.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/stacked_thread.hpp"
#include "platform/thread.hpp"
#include "runner/execution/selection.hpp"
#include "runner/execution/worker.hpp"
#include "runner/failure.hpp"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

struct Completion {
    std::uint64_t id = 0;
    CaseResult result;
};

// Workers hand their results to the coordinating thread through this queue. It is shared so that
// workers abandoned by fail-fast can still deliver into it after the run has ended.
class ResultQueue {
public:
    void push(Completion completion) {
        {
            const std::lock_guard lock(mutex_);
            completions_.push_back(std::move(completion));
        }
        ready_.notify_one();
    }

    // The next completion, or nothing when `deadline` passes first.
    std::optional<Completion> pop(std::optional<Clock::time_point> deadline) {
        std::unique_lock lock(mutex_);
        const auto arrived = [this] { return !completions_.empty(); };
        if (deadline) {
            if (!ready_.wait_until(lock, *deadline, arrived)) return std::nullopt;
        } else {
            ready_.wait(lock, arrived);
        }
        Completion completion = std::move(completions_.front());
        completions_.pop_front();
        return completion;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Completion> completions_;
};

bool is_failure(ResultKind kind) {
    return kind == ResultKind::failed || kind == ResultKind::failed_with_message ||
           kind == ResultKind::time_limit_exceeded;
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
        const bool stopped = thread_count > 1 ? run_parallel(order.cases, thread_count)
                                              : run_serial(order.cases);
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
        std::uint64_t id;
        RegistryEntry entry;
        std::optional<Clock::time_point> deadline;
        platform::StackedThread thread;
    };

    // Cases still running when the run ends early (fail-fast, an output error, a stop of the
    // runner) are abandoned: their results are never taken and they are not waited for.
    struct AbandonOnExit {
        std::list<Running>& running;
        ~AbandonOnExit() {
            for (Running& item : running) {
                if (item.thread.joinable()) item.thread.detach();
            }
        }
    };

    bool reported_ignored(const RegistryEntry& entry) const {
        return entry.ignored || !config_.run_cases;
    }

    // Starts the case; its result arrives through the queue.
    platform::StackedThread start(std::uint64_t id, const RegistryEntry& entry) {
        if (reported_ignored(entry)) {
            CaseResult ignored;
            ignored.entry = entry;
            ignored.kind = ResultKind::ignored;
            queue_->push({id, std::move(ignored)});
            return {};
        }
        try {
            return platform::StackedThread(
                stacks_, [id, entry, settings = case_settings_, queue = queue_] {
                    platform::set_os_thread_name(entry.name);
                    queue->push({id, run_case(entry, settings, entry.name)});
                });
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::resource_unavailable_try_again) {
                fail("failed to spawn thread to run test: " + std::string(error.what()));
            }
            // Out of threads: the coordinating thread runs the case itself, under its name.
            queue_->push({id, run_case(entry, case_settings_, entry.name)});
            return {};
        }
    }

    // Returns whether fail-fast stopped the run.
    bool run_serial(const std::vector<RegistryEntry>& cases) {
        for (std::uint64_t id = 0; id < cases.size(); ++id) {
            report_.case_start(cases[id]);
            platform::StackedThread worker = start(id, cases[id]);
            Completion completion = *queue_->pop(std::nullopt);
            if (worker.joinable()) worker.join();
            if (handle(completion.result)) return true;
        }
        return false;
    }

    bool run_parallel(const std::vector<RegistryEntry>& cases, std::uint64_t thread_count) {
        std::list<Running> running;
        const AbandonOnExit abandon{running};
        // A thread that has delivered its result is only ending: it is joined once the next cases
        // have started, so that its teardown never delays them.
        platform::StackedThread ending;
        std::uint64_t next = 0;
        while (next < cases.size() || !running.empty()) {
            while (running.size() < thread_count && next < cases.size()) {
                const RegistryEntry& entry = cases[next];
                const auto deadline = Clock::now() + clock_.timeout_notice_after;
                report_.case_start(entry);
                running.push_back(Running{next, entry, deadline, start(next, entry)});
                ++next;
            }
            if (ending.joinable()) ending.join();
            std::optional<Clock::time_point> earliest;
            for (const Running& item : running) {
                if (item.deadline && (!earliest || *item.deadline < *earliest)) {
                    earliest = item.deadline;
                }
            }
            std::optional<Completion> completion = queue_->pop(earliest);
            const Clock::time_point now = Clock::now();
            for (Running& item : running) {
                if (item.deadline && *item.deadline <= now) {
                    item.deadline.reset();
                    report_.case_timeout(item.entry);
                }
            }
            if (!completion) continue;
            const auto finished = std::find_if(running.begin(), running.end(), [&](const Running& r) {
                return r.id == completion->id;
            });
            ending = std::move(finished->thread);
            running.erase(finished);
            if (handle(completion->result)) return true;
        }
        return false;
    }

    // Reports and counts a result; returns whether fail-fast ends the run here.
    bool handle(CaseResult& result) {
        report_.case_result(result, state_);
        const bool stops_run = is_failure(result.kind) && config_.fail_fast;
        // The output moves on, or goes now when no report reads it at the end: a failure's may be
        // hundreds of megabytes.
        const bool keep_output = report_.reads_output_at_finish(result.kind, state_);
        state_.record(std::move(result), keep_output);
        return stops_run;
    }

    const RunConfiguration& config_;
    Report& report_;
    const ExecutionClock& clock_;
    const CaseSettings case_settings_;
    // Before the threads, which give their stacks back here as they are joined.
    platform::ThreadStacks stacks_;
    RunState state_;
    std::shared_ptr<ResultQueue> queue_ = std::make_shared<ResultQueue>();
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
