#include "runner/report/output.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/file.hpp"

namespace runner {

void FdSink::write(std::string_view bytes) {
    if (const auto error = platform::write_all(fd_, bytes)) {
        throw OutputError(error->describe());
    }
}

void BufferedSink::write(std::string_view bytes) {
    constexpr std::size_t piece = 64 * 1024;
    pending_.append(bytes);
    if (pending_.size() >= piece) flush();
}

void BufferedSink::flush() {
    if (pending_.empty()) return;
    // Taken first: what could not be written is not written again.
    const std::string bytes = std::move(pending_);
    pending_.clear();
    out_.write(bytes);
}

}  // namespace runner
