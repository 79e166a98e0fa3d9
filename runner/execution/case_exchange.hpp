#pragma once
// Where the threads of cases deliver their results to the coordinating thread. In a parallel run,
// the thread of a case that lets the run go on also starts the next case itself just before it
// delivers, so that no case waits for the coordinating thread to wake before it starts, and no
// tool is held up by its waking; the coordinating thread reports that start when it takes the
// delivery, after the finished case's result, and so keeps the reports in the order it would
// have made them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/stacked_thread.hpp"
#include "runner/report/run_state.hpp"

namespace runner {

// A case running on a thread of its own.
struct StartedCase {
    std::uint64_t index = 0;  // in run order
    std::chrono::steady_clock::time_point at;
    platform::StackedThread thread;
};

struct Completion {
    std::uint64_t index = 0;
    CaseResult result;
    // The case that the finished case's thread started next, if it started one.
    std::optional<StartedCase> successor;
};

class CaseExchange {
public:
    // Starts the case at an index on a thread of its own, or says that it is not a case for a
    // thread (one reported ignored) or that no thread can be had now, by giving nothing.
    using Starter = std::function<std::optional<StartedCase>(std::uint64_t index)>;

    explicit CaseExchange(std::uint64_t count) : count_(count) {}

    // From now until `stop`, a delivery that lets the run go on starts the next case with `start`.
    void hand_over(Starter start);
    // From now on no delivery starts a case; a successor started but not yet taken is let go
    // unwaited.
    void stop();

    // The next cases, up to `most` of them, now the caller's to start in run order: the indices
    // from `first` to just before `last`. None while a delivered successor waits to be taken, so
    // that the caller reports no start ahead of that one.
    struct Taken {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
    };
    Taken take_next(std::uint64_t most);

    // Delivers a finished case's completion; when `goes_on`, starts the next case first. A delivery
    // that started a case wakes nobody: the coordinating thread has nothing to decide on it.
    void deliver(Completion completion, bool goes_on);
    // The next completion, or nothing when `deadline` passes first.
    std::optional<Completion> next_completion(
        std::optional<std::chrono::steady_clock::time_point> deadline);

private:
    std::mutex mutex_;
    std::condition_variable delivered_;
    std::deque<Completion> completions_;
    const std::uint64_t count_;
    std::uint64_t next_ = 0;
    std::uint64_t waiting_successors_ = 0;
    Starter start_;  // set while handing over
};

}  // namespace runner
