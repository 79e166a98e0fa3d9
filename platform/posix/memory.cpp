// The POSIX fallbacks for memory: the allocator keeps its own ways, a large block comes from the
// heap, whose reallocation moves pages where the C library knows how (and copies elsewhere), and
// the pages fault in as they are written.

#include <cstdlib>

#include "platform/system_extras.hpp"

namespace platform {

void return_long_blocks_when_freed() {}

void* allocate_large_block(std::size_t size) { return std::malloc(size); }

void* grow_large_block(void* data, std::size_t, std::size_t new_size) {
    return std::realloc(data, new_size);
}

void release_large_block(void* data, std::size_t) { std::free(data); }

void advise_huge_pages(void*, std::size_t) {}

void prepare_for_writing(void*, std::size_t) {}

}  // namespace platform
