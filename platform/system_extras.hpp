#pragma once
// What some systems give beyond POSIX, behind one interface. Each system family's way lives in a
// folder of its own, linux/ for Linux with the GNU C library, and posix/ holds the fallback that
// any POSIX system builds; the build takes one of them. Nothing outside those folders asks which
// system it runs on. Two more declared elsewhere live there too: signal_abbreviation
// (process.hpp) and the thread's id and name (thread.hpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <sys/types.h>
#include <variant>
#include <vector>

#include "directory_entry.hpp"
#include "file_descriptor.hpp"
#include "os_error.hpp"

namespace platform {

// ---- Memory

// Lets a freed block of a megabyte or more go back to the system at once, and keeps smaller ones
// in the heaps for reuse. Where the allocator takes no such settings, it keeps its own ways.
void return_long_blocks_when_freed();

// A block for a large output, of `size` bytes whose pages are resident only once written: an
// anonymous mapping, or the heap's block where the system has no way to grow a mapping in place.
// nullptr when no memory is left.
void* allocate_large_block(std::size_t size);

// The block grown to `new_size`, moved where it must be, its bytes kept without copying them where
// the system can. nullptr when no memory is left, the old block then untouched.
void* grow_large_block(void* data, std::size_t size, std::size_t new_size);

void release_large_block(void* data, std::size_t size);

// Asks for huge pages on a large block; nothing where the system has no such advice.
void advise_huge_pages(void* data, std::size_t size);

// Faults the pages in for writing in one call, far cheaper than one by one; where the system
// cannot, the writes fault them in.
void prepare_for_writing(void* data, std::size_t size);

// ---- Processes

// Whether the system lets a process adopt the orphans of its descendants, so that what a tool
// leaves behind when it exits stays within reach.
bool orphans_can_be_adopted();

// Makes the process adopt them; false where the system cannot or refuses.
bool become_orphan_reaper();

// Asks for `signal` when the parent process dies; false where the system cannot.
bool signal_on_parent_death(int signal);

struct ChildProcess {
    pid_t pid = 0;
    pid_t group = 0;
    pid_t session = 0;
};

// The process's children as the process table shows them; empty where it cannot be read.
std::vector<ChildProcess> children_of_this_process();

// A descriptor that becomes readable when the child `pid` exits; not open where the system gives
// none, and then the exit is looked for at short intervals.
FileDescriptor exit_descriptor(pid_t pid);

// Lets the pipe at `fd` hold `size` bytes before a writer waits; where the system cannot or the
// user's limits refuse, the pipe keeps its size.
void enlarge_pipe(int fd, int size);

// A pipe whose two ends are closed on exec, so that children started meanwhile on other threads
// never inherit them. Where the system cannot make it so in one call, the pipe is made while no
// child starts (see hold_child_starts).
std::optional<OsError> open_pipe(int (&fds)[2]);

// Held while a child is started: it waits for a pipe being made that is not closed on exec yet.
// Where pipes are made so at once, it holds nothing. The fallback's one lock is process-wide.
std::shared_lock<std::shared_mutex> hold_child_starts();

// ---- Files

// Which mount the entry `name` of the directory `parent_fd` lies on ("" for the directory
// itself), never following a link; nothing where the system cannot tell, and then only the
// device tells file systems apart.
std::optional<std::uint64_t> mount_id(int parent_fd, const char* name);

// The entries of the open directory `fd`, "." and ".." left out. A descriptor is listed from its
// start once; to list it again, rewind it first. Where the system can, the listing reads through
// `fd` itself, with no descriptor or buffer of its own beyond the call.
std::variant<std::vector<DirectoryEntry>, OsError> list_directory(int fd);

// Takes `fd` back to the start of its directory for the next listing.
std::optional<OsError> rewind_directory(int fd);

// ---- Randomness

// 64 bits of the system's randomness in one call, without a descriptor; nothing where it has no
// such call.
std::optional<std::uint64_t> system_random_bits();

// ---- Diagnostics

// The calling thread's stack, innermost frame first, as the system describes each frame (the
// GNU C library: "binary(mangled+offset) [address]"); empty where it cannot walk the stack.
std::vector<std::string> stack_frames();

}  // namespace platform
