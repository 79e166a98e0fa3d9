#pragma once
// Writes a long text made of many pieces without holding it whole: short pieces are gathered and
// go out about 64 KiB at a time, a piece of 64 KiB or more goes out where it lies, and a short
// text still goes out in one write.

#include <string>
#include <string_view>

#include "runner/report/output.hpp"

namespace runner {

class PieceWriter {
public:
    explicit PieceWriter(Sink& out) : out_(out) {}

    void add(std::string_view text);
    // Writes what has been gathered. Nothing is written when the writer goes, so call it last.
    void flush();

private:
    static constexpr std::size_t piece_size = 64 * 1024;
    Sink& out_;
    std::string gathered_;
};

}  // namespace runner
