// Linux with the GNU C library: the allocator's thresholds, mappings grown by remapping their pages,
// huge pages and pages faulted in ahead of the writes.

#include <malloc.h>
#include <sys/mman.h>

#include "platform/system_extras.hpp"

namespace platform {

void return_long_blocks_when_freed() {
    // Left to itself the allocator raises its threshold for mapping a block whenever such a block
    // is freed, and then serves blocks of that size from heaps that keep freed pages.
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

void* allocate_large_block(std::size_t size) {
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
}

void* grow_large_block(void* data, std::size_t size, std::size_t new_size) {
    // The pages are remapped, never copied.
    void* grown = ::mremap(data, size, new_size, MREMAP_MAYMOVE);
    return grown == MAP_FAILED ? nullptr : grown;
}

void release_large_block(void* data, std::size_t size) { ::munmap(data, size); }

void advise_huge_pages(void* data, std::size_t size) {
    // Without transparent huge pages the advice is refused, and small pages serve.
    (void)::madvise(data, size, MADV_HUGEPAGE);
}

void prepare_for_writing(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    // Kernels older than the advice refuse it, and the writes fault the pages in.
    (void)::madvise(data, size, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace platform
