#pragma once
// Runs a program to completion with all three standard streams piped.

#include <chrono>
#include <optional>
#include <string_view>
#include <variant>

#include "command.hpp"
#include "os_error.hpp"
#include "output_buffer.hpp"

namespace platform {

// The raw status that waiting for a child gave.
struct ExitStatus {
    int wait_status = 0;

    // The exit code when the child exited normally; empty when a signal ended it.
    std::optional<int> code() const;
    // The signal that ended the child, if one did.
    std::optional<int> signal() const;
};

// The system's abbreviation of the signal, without "SIG" ("TERM"); nothing for a number it does
// not name.
std::optional<std::string_view> signal_abbreviation(int signal);

struct CapturedOutput {
    ExitStatus status;
    OutputBytes standard_output;
    OutputBytes standard_error;
    // The program exited but something it started held the stream open past the grace period:
    // reading stopped there, so the stream holds only what came by then.
    bool standard_output_cut_off = false;
    bool standard_error_cut_off = false;
    // The time limit passed and the process group was ended; what was read by then is kept.
    bool timed_out = false;

    bool output_cut_off() const { return standard_output_cut_off || standard_error_cut_off; }
};

// How the end of the program is noticed while its output is read: through a descriptor that the
// kernel makes readable, where it gives one, or by looking at short intervals (also selectable, so
// that the fallback can be tested on kernels that have the descriptor).
enum class ExitDetection { descriptor_when_available, polling };

// Starts `command` in a session of its own (no controlling terminal; its own process group),
// feeds its standard input and drains its standard output and standard error, all together while
// it runs, and waits for it (within its time limit, if it has one). Input that the program leaves
// unread, by closing its input or exiting, is dropped quietly; the broken pipe raises no SIGPIPE
// in the caller, whose signal mask and dispositions stay as they were. Inside a ProcessScope the
// group is handed to it (reaped at once when nothing of it runs any more, otherwise ended when the
// scope closes); outside one it is ended before returning. On every way out the program is waited
// for. Returns the error that kept the program from starting or from being waited for.
std::variant<CapturedOutput, OsError> run_to_completion(
    const Command& command, ExitDetection detection = ExitDetection::descriptor_when_available);

}  // namespace platform
