/*
 * Passes cases and results between threads under one mutex. `next_` is the first case nobody has
 * claimed: both take_next and a successor started in deliver move it on, so no index is given out
 * twice. Completions queue in delivery order, and the count of waiting successors holds take_next
 * back until next_completion has handed them over.
 */
#include "runner/execution/case_exchange.hpp"

#include <algorithm>
#include <utility>

namespace runner {

void CaseExchange::hand_over(Starter start) {
    const std::lock_guard lock(mutex_);
    start_ = std::move(start);
}

void CaseExchange::stop() {
    const std::lock_guard lock(mutex_);
    start_ = nullptr;
    for (Completion& completion : completions_) {
        if (completion.successor) completion.successor->thread.detach();
    }
}

CaseExchange::Taken CaseExchange::take_next(std::uint64_t most) {
    const std::lock_guard lock(mutex_);
    if (waiting_successors_ > 0) return {next_, next_};
    // `next_` never passes `count_`, so the subtraction cannot wrap. With 10 cases, 8 claimed and
    // `most` 4, the range is 8 to 10.
    const Taken taken{next_, next_ + std::min(most, count_ - next_)};
    next_ = taken.last;
    return taken;
}

void CaseExchange::deliver(Completion completion, bool goes_on) {
    bool started_next = false;
    {
        const std::lock_guard lock(mutex_);
        // Started under the lock, so that the successor's own delivery comes after this one.
        if (goes_on && start_ && next_ < count_) {
            completion.successor = start_(next_);
            if (completion.successor) {
                // Claimed only once it has started; otherwise the index stays for take_next.
                ++next_;
                ++waiting_successors_;
                started_next = true;
            }
        }
        completions_.push_back(std::move(completion));
    }
    if (!started_next) delivered_.notify_one();
}

std::optional<Completion> CaseExchange::next_completion(
    std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    const auto arrived = [this] { return !completions_.empty(); };
    if (deadline) {
        // The queue is checked again when the deadline passes, so a delivery that woke nobody is
        // still returned then. Without a deadline only a notification ends a wait on an empty
        // queue.
        if (!delivered_.wait_until(lock, *deadline, arrived)) return std::nullopt;
    } else {
        delivered_.wait(lock, arrived);
    }
    Completion completion = std::move(completions_.front());
    completions_.pop_front();
    if (completion.successor) --waiting_successors_;
    return completion;
}

}  // namespace runner
