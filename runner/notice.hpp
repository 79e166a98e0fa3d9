#pragma once
// The failure notice: the text by which a raised failure is reported.

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/source_position.hpp"

namespace runner {

// The environment variable that turns the stack traces on, which the first notice names.
inline constexpr std::string_view backtrace_variable = "GOLDEN_BACKTRACE";

// How the calling thread's notices read: the name they give it (threads not named say
// "<unnamed>") and whether each ends with a stack trace instead of the note line. The entry sets
// them for the main thread; a case's context lends them to the case while it runs.
struct NoticeIdentity {
    std::string name = "<unnamed>";
    bool backtrace = false;
};
void set_thread_notices(NoticeIdentity identity);
const NoticeIdentity& thread_notices();

// The notice: a line feed, the thread line with the position, the message, then the note line
// (for the first notice of the process only) or, with `backtrace`, a stack trace of the calling
// thread. Issuing marks the first notice of the process as given.
std::string issue_failure_notice(std::string_view thread_name, std::uint64_t thread_id,
                                 SourcePosition position, std::string_view message,
                                 bool backtrace);

// The same for the calling thread, as set_thread_notices set it up.
std::string current_thread_notice(SourcePosition position, std::string_view message);

// Composes the calling thread's notice and writes it where the thread's output goes.
void emit_failure_notice(SourcePosition position, std::string_view message);

}  // namespace runner
