/*
 * Composes the notice of a failure and delivers it to the calling thread's captured output, or
 * through print_err when nothing is captured. Each thread first stores its name and backtrace
 * choice with set_thread_notices; notice_frame then builds the text around the message. Composing
 * a notice already uses up the process-wide first-notice flag, whether or not the text is written
 * anywhere.
 */
#include "runner/notice.hpp"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <unistd.h>

#include "platform/system_extras.hpp"
#include "platform/thread.hpp"
#include "runner/capture.hpp"

namespace runner {
namespace {

// The process-wide flag: only the first notice of the process carries the note line.
std::atomic<bool> first_notice_given{false};

// One per thread, so no lock is needed; a thread that never sets its own keeps the defaults of
// NoticeIdentity.
thread_local NoticeIdentity thread_identity;

// backtrace_symbols gives "binary(mangled+offset) [address]"; show the demangled function where
// the build exported it, the raw line otherwise.
std::string readable_frame(std::string_view line) {
    const auto open = line.find('(');
    const auto plus = line.find('+', open == std::string_view::npos ? 0 : open);
    // In "suite(_Z3foov+0x1c) [0x4011]" the parenthesis is at 5 and the plus at 13, so the 7
    // characters between them are taken and shown as "foo()". In "suite(+0x1c)" the plus follows
    // at once, there is no name, and the raw line is kept.
    if (open != std::string_view::npos && plus != std::string_view::npos && plus > open + 1) {
        const std::string mangled(line.substr(open + 1, plus - open - 1));
        int status = 0;
        // __cxa_demangle allocates its result with malloc, so it must be released with free and
        // not with delete.
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
        // The pointer is null when demangling fails, as for a plain C name, so the status is
        // checked before it is read.
        return status == 0 ? std::string(demangled.get()) : mangled;
    }
    return std::string(line);
}

std::string stack_trace() {
    const std::vector<std::string> frames = platform::stack_frames();
    std::string trace = "stack backtrace:\n";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        trace += "  ";
        trace += std::to_string(i);
        trace += ": ";
        trace += readable_frame(frames[i]);
        trace += '\n';
    }
    return trace;
}

}  // namespace

void set_thread_notices(NoticeIdentity identity) { thread_identity = std::move(identity); }

// Refers to the calling thread's own copy: it changes with that thread's next set_thread_notices
// and is gone when the thread ends.
const NoticeIdentity& thread_notices() { return thread_identity; }

namespace {

// What a notice has before and after its message.
struct NoticeFrame {
    std::string head;
    std::string tail;
};

// Gives a head such as "\nthread 'main' (42) panicked at a.cpp:7:5:\n"; the tail starts with the
// line feed that ends the message.
NoticeFrame notice_frame(std::string_view name, std::uint64_t thread_id, SourcePosition position,
                         bool backtrace) {
    NoticeFrame frame{"\nthread '", "\n"};
    frame.head += name;
    frame.head += "' (";
    frame.head += std::to_string(thread_id);
    frame.head += ") panicked at ";
    frame.head += position.file;
    frame.head += ':';
    frame.head += std::to_string(position.line);
    frame.head += ':';
    frame.head += std::to_string(position.column);
    frame.head += ":\n";
    // The exchange is atomic, so of several threads failing at once exactly one sees itself as
    // first. It happens even when a backtrace is wanted, so a later notice without one gets no
    // note line.
    const bool first = !first_notice_given.exchange(true);
    if (backtrace) {
        frame.tail += stack_trace();
    } else if (first) {
        frame.tail += "note: run with `";
        frame.tail += backtrace_variable;
        frame.tail += "=1` environment variable to display a backtrace\n";
    }
    return frame;
}

}  // namespace

std::string issue_failure_notice(std::string_view name, std::uint64_t thread_id,
                                 SourcePosition position, std::string_view message,
                                 bool backtrace) {
    NoticeFrame frame = notice_frame(name, thread_id, position, backtrace);
    std::string notice = std::move(frame.head);
    // Room for the whole notice is made once, so the two appends do not reallocate.
    notice.reserve(notice.size() + message.size() + frame.tail.size());
    notice += message;
    notice += frame.tail;
    return notice;
}

// Only composes, ignoring any capture, which lets fail() write the text straight to standard error
// before it aborts.
std::string current_thread_notice(SourcePosition position, std::string_view message) {
    return issue_failure_notice(thread_identity.name, platform::current_thread_id(), position,
                                message, thread_identity.backtrace);
}

void emit_failure_notice(SourcePosition position, std::string_view message) {
    std::string* captured = current_capture();
    if (captured == nullptr) {
        print_err(current_thread_notice(position, message));
        return;
    }
    // A message may run to hundreds of megabytes: it goes into the captured output once, in room
    // made for the whole notice, never through a composed copy.
    const NoticeFrame frame =
        notice_frame(thread_identity.name, platform::current_thread_id(), position,
                     thread_identity.backtrace);
    // Adds up all three parts before the first append, so the captured text is moved at most once.
    captured->reserve(captured->size() + frame.head.size() + message.size() + frame.tail.size());
    captured->append(frame.head).append(message).append(frame.tail);
}

}  // namespace runner
