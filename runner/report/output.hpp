#pragma once
// Where reports write: every piece goes out at once, and a failed write raises OutputError.

#include <stdexcept>
#include <string>
#include <string_view>

namespace runner {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Sink {
public:
    virtual ~Sink() = default;
    // Writes all of `bytes` or raises OutputError.
    virtual void write(std::string_view bytes) = 0;
};

// Writes straight to a file descriptor, unbuffered, so each piece is visible the moment it is
// written and a line written in one call reaches the descriptor in one write.
class FdSink final : public Sink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override;

private:
    int fd_;
};

// Collects everything written; for tests and for building text before it goes out.
class StringSink final : public Sink {
public:
    void write(std::string_view bytes) override { text_.append(bytes); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace runner
