#pragma once
// Raising a failure: the one way a case (or the runner itself) reports that something went wrong.

#include <exception>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source_position.hpp"

namespace runner {

// One thing a failed check found to differ, for a report or a review to read without parsing the
// message: what it is, where the expectation lives, and the two sides' bytes.
struct Mismatch {
    // Longer sides are kept as their first bytes: a failure must not double a huge output.
    static constexpr std::size_t kept_bytes = 64 * 1024;

    std::string label;     // such as "exit code", "stdout" or "home/a/b"
    std::string path;      // the expectation's file, when it has one
    std::string expected;  // empty where there was no expectation
    std::string actual;
    bool whole = true;     // false when a side was longer than kept_bytes and is cut there

    // A mismatch of the two sides, each kept whole or cut at kept_bytes.
    static Mismatch of(std::string label, std::string path, std::string_view expected,
                       std::string_view actual) {
        const bool whole = expected.size() <= kept_bytes && actual.size() <= kept_bytes;
        return {std::move(label), std::move(path), std::string(expected.substr(0, kept_bytes)),
                std::string(actual.substr(0, kept_bytes)), whole};
    }

    bool operator==(const Mismatch&) const = default;
};

class Failure : public std::exception {
public:
    Failure(std::string message, SourcePosition position, std::vector<Mismatch> mismatches = {})
        : message_(std::move(message)), position_(position), mismatches_(std::move(mismatches)) {}

    const std::string& message() const { return message_; }
    SourcePosition position() const { return position_; }
    const std::vector<Mismatch>& mismatches() const { return mismatches_; }
    std::vector<Mismatch> take_mismatches() { return std::move(mismatches_); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    SourcePosition position_;
    std::vector<Mismatch> mismatches_;
};

// Writes the failure notice of the calling thread (into its captured output, or to standard error
// when nothing is captured) and raises a Failure. Raised while another failure is unwinding the
// thread, it cannot be caught: it writes what was captured to standard output, the notice to
// standard error, and aborts the process so that nothing is lost.
[[noreturn]] void fail(std::string message, SourcePosition where = SourcePosition::current());
// The same, the failure carrying what differs beside its message.
[[noreturn]] void fail(std::string message, std::vector<Mismatch> mismatches,
                       SourcePosition where = SourcePosition::current());

}  // namespace runner
