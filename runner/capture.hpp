#pragma once
// The print facility: what a case writes goes into its own captured output while capture is on for
// its thread, and straight to the process's streams otherwise.

#include <string>
#include <string_view>

namespace runner {

void print_out(std::string_view text);
void print_err(std::string_view text);

// Directs the calling thread's print facility into `output` for the scope's lifetime.
class CaptureScope {
public:
    explicit CaptureScope(std::string& output);
    ~CaptureScope();
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

private:
    std::string* previous_;
};

// The calling thread's captured output, or nullptr when capture is off for it.
std::string* current_capture();

// Whether the calling thread runs a case whose report is coloured: such a case may colour what it
// prints. False outside a case.
bool colour_in_case_output();

// Sets what colour_in_case_output() answers on the calling thread for the scope's lifetime.
class CaseOutputColourScope {
public:
    explicit CaseOutputColourScope(bool coloured);
    ~CaseOutputColourScope();
    CaseOutputColourScope(const CaseOutputColourScope&) = delete;
    CaseOutputColourScope& operator=(const CaseOutputColourScope&) = delete;

private:
    bool previous_;
};

}  // namespace runner
