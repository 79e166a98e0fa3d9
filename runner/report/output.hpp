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

// Gathers what is written and hands it on in pieces of about 64 KiB, and the rest at flush():
// for output written as many small pieces that nobody needs to see as they come, such as a long
// listing, whose lines would otherwise cost a write each.
class BufferedSink final : public Sink {
public:
    explicit BufferedSink(Sink& out) : out_(out) {}
    void write(std::string_view bytes) override;
    void flush();

private:
    Sink& out_;
    std::string pending_;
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
