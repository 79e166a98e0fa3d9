/*
 * Gathers short texts and passes long ones on uncopied.
 */
#include "runner/report/piece_writer.hpp"

namespace runner {

void PieceWriter::add(std::string_view text) {
    if (gathered_.size() + text.size() > piece_size) {
        // What was gathered earlier must go first to keep the order.
        flush();
        if (text.size() >= piece_size) {
            out_.write(text);
            return;
        }
    }
    gathered_ += text;
}

void PieceWriter::flush() {
    if (gathered_.empty()) return;
    out_.write(gathered_);
    gathered_.clear();
}

}  // namespace runner
