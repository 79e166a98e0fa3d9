#include "platform/thread.hpp"

#include <thread>
#include <unistd.h>

// The thread's id and name differ by system: see linux/threads.cpp and posix/threads.cpp.

namespace platform {

unsigned logical_processor_count() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}

}  // namespace platform
