#pragma once
// Raising a failure: the one way a case (or the runner itself) reports that something went wrong.

#include <exception>
#include <string>
#include <utility>

#include "source_position.hpp"

namespace runner {

class Failure : public std::exception {
public:
    Failure(std::string message, SourcePosition position)
        : message_(std::move(message)), position_(position) {}

    const std::string& message() const { return message_; }
    SourcePosition position() const { return position_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    SourcePosition position_;
};

// Writes the failure notice of the calling thread (into its captured output, or to standard error
// when nothing is captured) and raises a Failure. Raised while another failure is unwinding the
// thread, it cannot be caught: it writes what was captured to standard output, the notice to
// standard error, and aborts the process so that nothing is lost.
[[noreturn]] void fail(std::string message, SourcePosition where = SourcePosition::current());

}  // namespace runner
