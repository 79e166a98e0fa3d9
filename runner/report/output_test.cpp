/*
 * Checks that BufferedSink holds small writes back until flush() or until 64 KiB have gathered,
 * and that bytes the inner sink refuses are dropped instead of sent again.
 */
#include "runner/report/output.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace runner {
namespace {

// Keeps each write apart, to see how the pieces were handed on.
class PieceSink final : public Sink {
public:
    void write(std::string_view bytes) override { pieces.emplace_back(bytes); }
    std::vector<std::string> pieces;
};

TEST(BufferedSink, HandsOnSmallPiecesTogetherAndTheRestAtFlush) {
    PieceSink out;
    BufferedSink buffered(out);
    for (int i = 0; i < 3; ++i) buffered.write("line\n");
    EXPECT_TRUE(out.pieces.empty());
    buffered.flush();
    EXPECT_EQ(out.pieces, std::vector<std::string>{"line\nline\nline\n"});
    buffered.flush();
    EXPECT_EQ(out.pieces.size(), 1u) << "nothing left to hand on";

    // 70 KiB is past the 64 KiB mark, so this write flushes by itself, and the waiting "a\n"
    // leaves first in the same piece.
    const std::string long_line(70 * 1024, 'x');
    buffered.write("a\n");
    buffered.write(long_line);
    ASSERT_EQ(out.pieces.size(), 2u) << "a full piece goes at once";
    EXPECT_EQ(out.pieces[1], "a\n" + long_line);
}

TEST(BufferedSink, AFailedWriteRaisesAndIsNotRepeated) {
    class FailingSink final : public Sink {
    public:
        void write(std::string_view) override {
            ++writes;
            throw OutputError("broken pipe");
        }
        int writes = 0;
    } out;
    BufferedSink buffered(out);
    buffered.write("x\n");
    EXPECT_THROW(buffered.flush(), OutputError);
    // The bytes left the buffer before the failing write, so this flush finds nothing and does not
    // call the sink.
    EXPECT_NO_THROW(buffered.flush());
    EXPECT_EQ(out.writes, 1);
}

}  // namespace
}  // namespace runner
