#pragma once
// Raising a failure: the one way a case (or the runner itself) reports that something went wrong.

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace runner {

struct SourcePosition {
    std::string_view file;  // static text recorded by the build
    std::uint_least32_t line = 0;
    std::uint_least32_t column = 0;

    static SourcePosition from(const std::source_location& where) {
        return {where.file_name(), where.line(), where.column()};
    }
};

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
[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

}  // namespace runner
