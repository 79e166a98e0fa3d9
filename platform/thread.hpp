#pragma once
// Thread facts the runner reports: the OS thread id, thread names, the processor count.

#include <cstdint>
#include <string_view>

namespace platform {

// The operating system's numeric id of the calling thread; where it numbers none, a number of the
// process's own, the same for the thread's whole life.
std::uint64_t current_thread_id();

// Names the calling thread for debuggers and process listings (truncated to what the OS keeps);
// nothing where the system names no thread.
void set_os_thread_name(std::string_view name);

// The number of logical processors, or 1 when the system reports none.
unsigned logical_processor_count();

// Whether `fd` refers to an interactive terminal.
bool is_terminal(int fd);

}  // namespace platform
