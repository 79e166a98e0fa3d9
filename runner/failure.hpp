#pragma once
// Raising a failure: the one way a case (or the runner itself) reports that something went wrong.

#include <cstdint>
#include <exception>
#if !__has_builtin(__builtin_COLUMN)
#include <source_location>
#endif
#include <string>
#include <string_view>

namespace runner {

struct SourcePosition {
    std::string_view file;  // static text recorded by the build
    std::uint_least32_t line = 0;
    std::uint_least32_t column = 0;

    // As a default argument, the position of the call. Compilers whose standard library lacks a
    // usable source_location (the fuzzing one) get the same from builtins.
#if __has_builtin(__builtin_COLUMN)
    static constexpr SourcePosition current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE(),
                                            std::uint_least32_t column = __builtin_COLUMN()) {
        return {file, line, column};
    }
#else
    static constexpr SourcePosition current(
        std::source_location where = std::source_location::current()) {
        return {where.file_name(), where.line(), where.column()};
    }
#endif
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
[[noreturn]] void fail(std::string message, SourcePosition where = SourcePosition::current());

}  // namespace runner
