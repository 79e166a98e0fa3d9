#include "runner/failure.hpp"

#include <cstdlib>
#include <unistd.h>

#include "runner/capture.hpp"
#include "runner/notice.hpp"
#include "platform/file.hpp"

namespace runner {

void fail(std::string message, SourcePosition position) { fail(std::move(message), {}, position); }

void fail(std::string message, std::vector<Mismatch> mismatches, SourcePosition position) {
    if (std::uncaught_exceptions() > 0) {
        // A second failure while one unwinds: the process cannot go on, so save what it has.
        if (const std::string* captured = current_capture()) {
            (void)platform::write_all(STDOUT_FILENO, *captured);
        }
        (void)platform::write_all(STDERR_FILENO, current_thread_notice(position, message));
        std::abort();
    }
    emit_failure_notice(position, message);
    throw Failure(std::move(message), position, std::move(mismatches));
}

}  // namespace runner
