#include "runner/capture.hpp"

#include <unistd.h>

#include "platform/file.hpp"

namespace runner {
namespace {
thread_local std::string* captured = nullptr;

void print(int fd, std::string_view text) {
    if (captured != nullptr) {
        captured->append(text);
    } else {
        // A case that cannot print has nothing better to do than carry on.
        (void)platform::write_all(fd, text);
    }
}
}  // namespace

void print_out(std::string_view text) { print(STDOUT_FILENO, text); }
void print_err(std::string_view text) { print(STDERR_FILENO, text); }

CaptureScope::CaptureScope(std::string& output) : previous_(captured) { captured = &output; }
CaptureScope::~CaptureScope() { captured = previous_; }

std::string* current_capture() { return captured; }

}  // namespace runner
