#pragma once
// Collects the bytes of one output stream as they are read, and hands them over without copying
// them: in a block of the heap while they are few, then in one large block that grows in place.
//
// On Linux the large block is an anonymous mapping that grows by remapping its pages, never by
// copying them, and only written pages are resident, so the peak stays at the output's own size.
// It asks for huge pages: on virtual machines the first write to each small page costs more than
// the copy from the pipe.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Collected bytes that own their memory; read them as a view. Returned to the system when
// destroyed.
class OutputBytes {
public:
    OutputBytes() = default;
    // A copy of `bytes`, as if they had been read.
    explicit OutputBytes(std::string_view bytes);
    OutputBytes(OutputBytes&& other) noexcept;
    OutputBytes& operator=(OutputBytes&& other) noexcept;
    OutputBytes(const OutputBytes&) = delete;
    OutputBytes& operator=(const OutputBytes&) = delete;
    ~OutputBytes();

    std::string_view view() const { return {data_, size_}; }
    operator std::string_view() const { return view(); }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // A copy, for callers that need a string of their own.
    std::string to_string() const { return std::string(view()); }

    friend bool operator==(const OutputBytes& bytes, std::string_view other) {
        return bytes.view() == other;
    }

private:
    friend class OutputBuffer;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // of the first room or the large block at `data_`
};

class OutputBuffer {
public:
    // Where the next read goes: free room after what was collected, never empty. Raises
    // std::bad_alloc when no memory is left for it.
    std::span<char> room();
    // Counts `count` bytes written to the start of the last room.
    void commit(std::size_t count);

    // Everything collected, in order; the buffer is empty afterwards.
    OutputBytes take();
    void clear();

private:
    void grow(std::size_t capacity);

    OutputBytes bytes_;
    std::size_t prepared_ = 0;  // bytes from the start whose pages are already resident
};

}  // namespace platform
