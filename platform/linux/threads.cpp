// Linux: the kernel's id of a thread, and thread names that process listings show.

#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/thread.hpp"

namespace platform {

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

void set_os_thread_name(std::string_view name) {
    // Linux keeps 15 bytes and refuses longer names.
    const std::string shortened(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), shortened.c_str());
}

}  // namespace platform
