/*
 * Feeds known bytes through an output buffer the way a stream's reader would, asking for room,
 * writing and committing, then checks what is taken out. The sizes are chosen around the points
 * where the storage changes, from the heap block to the large block and through its growth. Other
 * tests check that a buffer can be reused after being emptied and that bytes already taken are
 * unaffected.
 */
#include "platform/output_buffer.hpp"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace platform {
namespace {

// Bytes that differ from their neighbours, so a piece copied twice or out of order shows.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // The `i / 251` term breaks the 256-byte period of `i * 7`: index 0 gives 0, but index 256
    // gives 1793 & 0xff = 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Feeds `bytes` in pieces of at most `piece` bytes, as reads of a stream would.
void feed(OutputBuffer& buffer, std::string_view bytes, std::size_t piece) {
    while (!bytes.empty()) {
        const std::span<char> room = buffer.room();
        // An empty room would make `count` 0 and the loop endless.
        ASSERT_FALSE(room.empty());
        const std::size_t count = std::min({room.size(), piece, bytes.size()});
        std::memcpy(room.data(), bytes.data(), count);
        buffer.commit(count);
        bytes.remove_prefix(count);
    }
}

TEST(OutputBuffer, HandsOverEverySizeWholeAndInOrder) {
    // Around the end of the first mapping, of the first huge page, and across several remappings.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536},
                                   std::size_t{2} << 20, (std::size_t{2} << 20) + 1,
                                   std::size_t{20} << 20}) {
        // 4093 does not divide the capacities: 16 pieces leave 48 bytes of the first 65536, so the
        // next piece is cut short there. The huge piece fills each room whole.
        for (const std::size_t piece : {std::size_t{4093}, std::size_t{1} << 30}) {
            OutputBuffer buffer;
            const std::string bytes = pattern(size);
            feed(buffer, bytes, piece);
            const OutputBytes taken = buffer.take();
            EXPECT_EQ(taken.size(), size) << "piece " << piece;
            EXPECT_TRUE(taken == bytes) << "size " << size << ", piece " << piece;
            EXPECT_TRUE(buffer.take().empty()) << "size " << size << ": the buffer is empty after take";
        }
        EXPECT_TRUE(OutputBytes(pattern(size)) == pattern(size)) << "size " << size << ", made whole";
    }
}

TEST(OutputBuffer, AFewLinesStayInTheFirstSmallRoom) {
    OutputBuffer buffer;
    feed(buffer, pattern(100), 100);
    // Room grows only when full, so 65436 bytes of the first block remain.
    EXPECT_EQ(buffer.room().size(), 64 * 1024 - 100) << "a huge page for a few bytes";
}

TEST(OutputBuffer, ClearDiscardsAndTheBufferCanBeFilledAgain) {
    OutputBuffer buffer;
    // 3 MiB takes the capacity from 64 KiB through 2 MiB to 4 MiB, so clearing has a large block
    // to give up.
    feed(buffer, pattern(3 << 20), 1 << 16);
    buffer.clear();
    EXPECT_TRUE(buffer.take().empty());
    feed(buffer, "again", 2);
    EXPECT_EQ(buffer.take().view(), "again");
}

TEST(OutputBuffer, TakenBytesStayPutWhileTheBufferIsFilledAgain) {
    OutputBuffer buffer;
    const std::string first = pattern(3 << 20);
    feed(buffer, first, 1 << 16);
    OutputBytes kept = buffer.take();
    const char* where = kept.data();
    // Filling the buffer again must start a new block, since `kept` now owns the old one.
    feed(buffer, pattern(5 << 20), 1 << 16);
    EXPECT_EQ(buffer.take().size(), std::size_t{5} << 20);
    EXPECT_EQ(kept.data(), where);
    EXPECT_TRUE(kept == first);
    OutputBytes moved = std::move(kept);
    // Moving leaves the source with no data and size 0, so only `moved` frees the block.
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(moved == first);
}

}  // namespace
}  // namespace platform
