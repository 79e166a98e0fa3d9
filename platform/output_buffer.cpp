#include "platform/output_buffer.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t first_room = 4 * 1024;
constexpr std::size_t head_limit = 1024 * 1024;
constexpr std::size_t chunk_size = 8 * 1024 * 1024;

// Faults in the whole pages of [begin, begin + size) in one call: page by page on first touch
// costs far more. Memory that cannot be prepared this way is simply faulted in when written.
void prepare_for_writing(char* begin, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(page - 1);
    if (last > first) {
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    }
}

}  // namespace

OutputBuffer::MappedChunk::MappedChunk(std::size_t capacity) : capacity_(capacity) {
    // Populated at once, like the joined string below: a chunk is filled to the end anyway.
    void* mapped = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(mapped);
}

OutputBuffer::MappedChunk::MappedChunk(MappedChunk&& other) noexcept
    : used(std::exchange(other.used, 0)),
      data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)) {}

OutputBuffer::MappedChunk& OutputBuffer::MappedChunk::operator=(MappedChunk&& other) noexcept {
    MappedChunk released(std::move(*this));
    used = std::exchange(other.used, 0);
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

OutputBuffer::MappedChunk::~MappedChunk() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
}

std::span<char> OutputBuffer::room() {
    if (chunks_.empty() && head_used_ == head_.size() && head_.size() < head_limit) {
        // The spare room is zero-filled once and reused by the following reads.
        head_.resize(std::min(head_limit, std::max(first_room, 2 * head_.size())));
    }
    if (head_used_ < head_.size()) return {head_.data() + head_used_, head_.size() - head_used_};
    if (chunks_.empty() || chunks_.back().used == chunks_.back().capacity()) {
        chunks_.emplace_back(chunk_size);
    }
    MappedChunk& last = chunks_.back();
    return {last.data() + last.used, last.capacity() - last.used};
}

void OutputBuffer::commit(std::size_t count) {
    if (chunks_.empty()) {
        head_used_ += count;
    } else {
        chunks_.back().used += count;
    }
    size_ += count;
}

std::string OutputBuffer::take() {
    head_.resize(head_used_);
    std::string joined;
    if (chunks_.empty()) {
        joined = std::move(head_);
    } else {
        // Untouched reserved memory is not resident yet; each chunk goes back as it is copied.
        joined.reserve(size_);
        joined += head_;
        std::string().swap(head_);
        for (MappedChunk& chunk : chunks_) {
            prepare_for_writing(joined.data() + joined.size(), chunk.used);
            joined.append(chunk.data(), chunk.used);
            MappedChunk released(std::move(chunk));
        }
    }
    clear();
    return joined;
}

void OutputBuffer::clear() {
    std::string().swap(head_);
    head_used_ = 0;
    chunks_.clear();
    size_ = 0;
}

}  // namespace platform
