#include "platform/output_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/system_extras.hpp"

namespace platform {

namespace {

// Most tools write a few lines: their streams never leave the first room. It comes from the heap,
// which keeps it for the next run: a mapping given back per run would make the system flush the
// other processors' address translations each time.
constexpr std::size_t first_capacity = 64 * 1024;
constexpr std::size_t huge_page = 2 * 1024 * 1024;
// How far ahead of the reads pages are kept faulted in: one read of a full default-sized pipe.
constexpr std::size_t read_ahead = 64 * 1024;

}  // namespace

OutputBytes::OutputBytes(std::string_view bytes) {
    OutputBuffer buffer;
    while (!bytes.empty()) {
        const std::span<char> room = buffer.room();
        const std::size_t count = std::min(room.size(), bytes.size());
        std::copy_n(bytes.data(), count, room.data());
        buffer.commit(count);
        bytes.remove_prefix(count);
    }
    *this = buffer.take();
}

OutputBytes::OutputBytes(OutputBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

OutputBytes& OutputBytes::operator=(OutputBytes&& other) noexcept {
    OutputBytes released(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

OutputBytes::~OutputBytes() {
    if (capacity_ == first_capacity) {
        std::free(data_);
    } else if (data_ != nullptr) {
        release_large_block(data_, capacity_);
    }
}

void OutputBuffer::grow(std::size_t capacity) {
    if (bytes_.data_ == nullptr) {
        bytes_.data_ = static_cast<char*>(std::malloc(first_capacity));
        if (bytes_.data_ == nullptr) throw std::bad_alloc();
        bytes_.capacity_ = first_capacity;
        return;
    }
    void* grown = nullptr;
    if (bytes_.capacity_ == first_capacity) {
        grown = allocate_large_block(capacity);
        if (grown == nullptr) throw std::bad_alloc();
        std::memcpy(grown, bytes_.data_, bytes_.size_);
        std::free(bytes_.data_);
    } else {
        grown = grow_large_block(bytes_.data_, bytes_.capacity_, capacity);
        if (grown == nullptr) throw std::bad_alloc();
    }
    bytes_.data_ = static_cast<char*>(grown);
    bytes_.capacity_ = capacity;
    if (capacity >= huge_page) advise_huge_pages(grown, capacity);
}

std::span<char> OutputBuffer::room() {
    // Grown only when full: growing earlier would put a tool's first line in a huge page.
    if (bytes_.size_ == bytes_.capacity_) {
        // Whole huge pages from the first one on, so a moved mapping can stay aligned to them.
        grow(bytes_.capacity_ < first_capacity ? first_capacity
             : bytes_.capacity_ < huge_page    ? huge_page
                                               : 2 * bytes_.capacity_);
    }
    if (bytes_.capacity_ >= huge_page && prepared_ < bytes_.size_ + read_ahead) {
        const std::size_t end = std::min(bytes_.capacity_, (bytes_.size_ / huge_page + 2) * huge_page);
        prepare_for_writing(bytes_.data_ + prepared_, end - prepared_);
        prepared_ = end;
    }
    return {bytes_.data_ + bytes_.size_, bytes_.capacity_ - bytes_.size_};
}

void OutputBuffer::commit(std::size_t count) { bytes_.size_ += count; }

OutputBytes OutputBuffer::take() {
    prepared_ = 0;
    return std::move(bytes_);
}

void OutputBuffer::clear() { (void)take(); }

}  // namespace platform
