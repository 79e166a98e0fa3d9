#include "platform/thread.hpp"

#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform {

std::uint64_t current_thread_id() {
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

void set_os_thread_name(std::string_view name) {
    // Linux keeps 15 bytes and refuses longer names.
    const std::string shortened(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), shortened.c_str());
}

unsigned logical_processor_count() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}

}  // namespace platform
