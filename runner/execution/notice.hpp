#pragma once
// The failure notice: the text by which a raised failure is reported.

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/failure.hpp"

namespace runner {

// Names the calling thread in its failure notices; threads not named say "<unnamed>".
void set_current_thread_name(std::string_view name);
std::string_view current_thread_name();

// The notice: a line feed, the thread line with the position, the message, then the note line
// (for the first notice of the process only) or, when the backtrace variable asks for it, a stack
// trace of the calling thread. Marks the first notice of the process as given.
std::string compose_failure_notice(std::string_view thread_name, std::uint64_t thread_id,
                                   SourcePosition position, std::string_view message);

// Composes the calling thread's notice and writes it where the thread's output goes.
void emit_failure_notice(SourcePosition position, std::string_view message);

}  // namespace runner
