/*
 * Installs a case's notices, colour and capture on the current thread and undoes them at the end.
 */
#include "runner/case_context.hpp"

#include <utility>

namespace runner {

CaseContext::CaseContext(NoticeIdentity notices, std::string* captured, bool coloured)
    : previous_notices_(thread_notices()), colour_(coloured) {
    set_thread_notices(std::move(notices));
    if (captured != nullptr) capture_.emplace(*captured);
}

CaseContext::~CaseContext() {
    // Closing comes first so that its notes still reach the case's own output; only then are
    // capture and the earlier notices restored.
    close();
    capture_.reset();
    set_thread_notices(std::move(previous_notices_));
}

void CaseContext::close() {
    const platform::ProcessScope::Closing closing = processes_.close();
    if (closing.processes_ended > 0) {
        print_err("note: the tool left " + std::to_string(closing.processes_ended) +
                  " process(es) running; they were ended with the case\n");
    }
    if (closing.removal) print_err("note: " + platform::describe(*closing.removal) + "\n");
}

}  // namespace runner
