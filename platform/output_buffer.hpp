#pragma once
// Collects the bytes of one output stream as they are read, and hands them over as one string.
//
// Small outputs grow in a single string. Past a mebibyte the rest goes into chunks of memory
// mapped for them, joined once at the end, each chunk handed back to the system as soon as it is
// copied: the peak stays near the output's own size. A string that keeps growing would copy
// itself at every doubling and hold the old and the new buffer at once, up to twice the output.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace platform {

class OutputBuffer {
public:
    // Where the next read goes: free room after what was collected, never empty. Raises
    // std::bad_alloc when no memory is left for it.
    std::span<char> room();
    // Counts `count` bytes written to the start of the last room.
    void commit(std::size_t count);

    // Everything collected, in order; the buffer is empty afterwards.
    std::string take();
    void clear();

private:
    // Anonymous memory mapped for one chunk, unmapped when released.
    class MappedChunk {
    public:
        explicit MappedChunk(std::size_t capacity);
        MappedChunk(MappedChunk&& other) noexcept;
        MappedChunk& operator=(MappedChunk&& other) noexcept;
        MappedChunk(const MappedChunk&) = delete;
        MappedChunk& operator=(const MappedChunk&) = delete;
        ~MappedChunk();

        char* data() const { return data_; }
        std::size_t capacity() const { return capacity_; }
        std::size_t used = 0;

    private:
        char* data_ = nullptr;
        std::size_t capacity_ = 0;
    };

    std::string head_;  // the first bytes; its size is its room, `head_used_` of it filled
    std::size_t head_used_ = 0;
    std::vector<MappedChunk> chunks_;
    std::size_t size_ = 0;
};

}  // namespace platform
