#pragma once
// Threads on stacks that outlive them. The C library hands a finished thread's stack pages back to
// the system, which costs a flush of address translations on every processor and a fault for each
// page that the next thread touches again; a stack kept here is ready with its pages for the next
// thread once the last one has been joined.

#include <cstddef>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace platform {

// The stacks, each of the system's default size for a thread, below a guard page. Threads may be
// started and joined from any thread.
class ThreadStacks {
public:
    ThreadStacks();
    ~ThreadStacks();
    ThreadStacks(const ThreadStacks&) = delete;
    ThreadStacks& operator=(const ThreadStacks&) = delete;

private:
    friend class StackedThread;

    struct Stack {
        void* mapping = nullptr;  // the guard page first
    };

    // A free stack, or a new one; throws std::system_error when no memory is left.
    Stack take();
    void give_back(Stack stack);

    std::size_t size_;  // of the usable stack, past the guard page
    std::size_t page_;
    std::mutex mutex_;
    std::vector<Stack> free_;
};

// A thread running `body` on a stack from `stacks`, which must outlive its joining. One still
// joinable when it goes, or when another is moved into it, is joined first; what `body` raises
// ends the process.
class StackedThread {
public:
    StackedThread() = default;
    // Throws std::system_error as std::thread does: resource_unavailable_try_again when the system
    // has no thread or memory to give.
    StackedThread(ThreadStacks& stacks, std::function<void()> body);
    StackedThread(StackedThread&& other) noexcept;
    StackedThread& operator=(StackedThread&& other) noexcept;
    ~StackedThread();

    bool joinable() const { return stacks_ != nullptr; }
    // Waits for the thread to end; its stack then serves the next one.
    void join();
    // Lets the thread run on alone; its stack stays its own for good.
    void detach();

private:
    pthread_t thread_{};
    ThreadStacks* stacks_ = nullptr;
    ThreadStacks::Stack stack_;
};

}  // namespace platform
