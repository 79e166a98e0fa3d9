// The POSIX fallbacks for memory: the allocator keeps its own ways, a mapping grows by a new one and
// a copy, and the pages fault in as they are written.

#include <cstring>
#include <sys/mman.h>

#include "platform/system_extras.hpp"

namespace platform {

void return_long_blocks_when_freed() {}

void* grow_mapping(void* data, std::size_t size, std::size_t new_size) {
    void* grown = ::mmap(nullptr, new_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return nullptr;
    std::memcpy(grown, data, size);
    ::munmap(data, size);
    return grown;
}

void advise_huge_pages(void*, std::size_t) {}

void prepare_for_writing(void*, std::size_t) {}

}  // namespace platform
