// The POSIX fallbacks for threads: POSIX numbers no thread, so each gets the next number of the
// process as it first asks, and names no thread either.

#include <atomic>

#include "platform/thread.hpp"

namespace platform {

std::uint64_t current_thread_id() {
    static std::atomic<std::uint64_t> last{0};
    thread_local const std::uint64_t id = ++last;
    return id;
}

void set_os_thread_name(std::string_view) {}

}  // namespace platform
