/*
 * Starts threads on memory-mapped stacks and keeps each stack for reuse once its thread is joined.
 * The StackedThread constructor takes a stack from the pool, and join gives it back after
 * pthread_join has returned. A non-null stacks_ marks a thread still to be joined, so moving,
 * joining and detaching clear it. The mutex guards only the free list, which is shared by the
 * threads that start and join others.
 */
#include "platform/stacked_thread.hpp"

#include <cerrno>
#include <exception>
#include <memory>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

[[noreturn]] void raise(int error) {
    // Out of memory for a stack is the same shortage to the caller as out of threads.
    throw std::system_error(error == ENOMEM ? EAGAIN : error, std::generic_category(),
                            "cannot start a thread");
}

std::size_t default_stack_size() {
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (::pthread_attr_init(&attributes) == 0) {
        ::pthread_attr_getstacksize(&attributes, &size);
        ::pthread_attr_destroy(&attributes);
    }
    constexpr std::size_t fallback = std::size_t{8} << 20;
    return size != 0 ? size : fallback;
}

// Owns the heap-allocated body from here on, and frees it when the thread function returns.
void* run_body(void* argument) {
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(argument));
    try {
        (*body)();
    } catch (...) {
        std::terminate();
    }
    return nullptr;
}

}  // namespace

ThreadStacks::ThreadStacks()
    : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
    const std::size_t size = default_stack_size();
    // Rounds up to whole pages: with 4096-byte pages, 10000 bytes become 14095 / 4096 = 3 pages,
    // or 12288.
    size_ = (size + page_ - 1) / page_ * page_;
}

// Unmaps only stacks that were given back, so threads must be joined before the pool goes.
ThreadStacks::~ThreadStacks() {
    for (const Stack& stack : free_) ::munmap(stack.mapping, page_ + size_);
}

ThreadStacks::Stack ThreadStacks::take() {
    {
        const std::lock_guard lock(mutex_);
        // The stack returned last goes out first. The lock is released before a new one is mapped,
        // so system calls hold up no other thread.
        if (!free_.empty()) {
            const Stack stack = free_.back();
            free_.pop_back();
            return stack;
        }
    }
    void* mapping =
        ::mmap(nullptr, page_ + size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) raise(errno);
    // An overflow faults on the guard page instead of writing into whatever lies below.
    if (::mprotect(mapping, page_, PROT_NONE) != 0) {
        // Saved first, since munmap may overwrite errno.
        const int error = errno;
        ::munmap(mapping, page_ + size_);
        raise(error);
    }
    return {mapping};
}

void ThreadStacks::give_back(Stack stack) {
    const std::lock_guard lock(mutex_);
    free_.push_back(stack);
}

StackedThread::StackedThread(ThreadStacks& stacks, std::function<void()> body) {
    const ThreadStacks::Stack stack = stacks.take();
    pthread_attr_t attributes;
    int error = ::pthread_attr_init(&attributes);
    if (error == 0) {
        // pthread_attr_setstack wants the lowest usable address, which is just past the guard
        // page.
        void* lowest = static_cast<char*>(stack.mapping) + stacks.page_;
        error = ::pthread_attr_setstack(&attributes, lowest, stacks.size_);
    }
    // On the heap because the new thread may still need it after this constructor has returned.
    auto* argument = new std::function<void()>(std::move(body));
    if (error == 0) error = ::pthread_create(&thread_, &attributes, run_body, argument);
    ::pthread_attr_destroy(&attributes);
    // No thread took over the body, and the destructor does not run after a throwing constructor,
    // so both are released here.
    if (error != 0) {
        delete argument;
        stacks.give_back(stack);
        raise(error);
    }
    stacks_ = &stacks;
    stack_ = stack;
}

StackedThread::StackedThread(StackedThread&& other) noexcept
    : thread_(other.thread_),
      stacks_(std::exchange(other.stacks_, nullptr)),
      stack_(other.stack_) {}

StackedThread& StackedThread::operator=(StackedThread&& other) noexcept {
    // Waits for the thread held so far; overwriting its handle would lose both the thread and its
    // stack.
    if (joinable()) join();
    thread_ = other.thread_;
    stacks_ = std::exchange(other.stacks_, nullptr);
    stack_ = other.stack_;
    return *this;
}

StackedThread::~StackedThread() {
    if (joinable()) join();
}

// Call only while joinable() holds, as stacks_ is dereferenced once the thread has ended.
void StackedThread::join() {
    if (const int error = ::pthread_join(thread_, nullptr); error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot join a thread");
    }
    // The thread has ended: nothing runs on the stack any more.
    std::exchange(stacks_, nullptr)->give_back(stack_);
}

void StackedThread::detach() {
    ::pthread_detach(thread_);
    stacks_ = nullptr;
}

}  // namespace platform
