/*
 * Routes printed text by a per-thread pointer: to the captured string when one is set, otherwise
 * to the descriptor. Scopes swap the thread's state in and put the old one back.
 */
#include "runner/capture.hpp"

#include <unistd.h>

#include "platform/file.hpp"

namespace runner {
namespace {
thread_local std::string* captured = nullptr;
thread_local bool output_coloured = false;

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

// Saving the previous target lets scopes nest, provided they end in reverse order on the same
// thread; `output` must outlive the scope.
CaptureScope::CaptureScope(std::string& output) : previous_(captured) { captured = &output; }
CaptureScope::~CaptureScope() { captured = previous_; }

std::string* current_capture() { return captured; }

bool colour_in_case_output() { return output_coloured; }

CaseOutputColourScope::CaseOutputColourScope(bool coloured) : previous_(output_coloured) {
    output_coloured = coloured;
}
CaseOutputColourScope::~CaseOutputColourScope() { output_coloured = previous_; }

}  // namespace runner
