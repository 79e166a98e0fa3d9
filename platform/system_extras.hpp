#pragma once
// What some systems give beyond POSIX and the runner uses when it is there. Each system family's
// way lives in a folder of its own (linux/ for Linux with the GNU C library), with the POSIX
// fallback in posix/; the build takes one of them. See also signal_abbreviation in process.hpp.

#include <string>
#include <vector>

namespace platform {

// Lets a freed block of a megabyte or more go back to the system at once, and keeps smaller ones
// in the heaps for reuse. Where the allocator takes no such settings, it keeps its own ways.
void return_long_blocks_when_freed();

// The calling thread's stack, innermost frame first, as the system describes each frame (the
// GNU C library: "binary(mangled+offset) [address]"); empty where it cannot walk the stack.
std::vector<std::string> stack_frames();

}  // namespace platform
