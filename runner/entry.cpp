#include "runner/entry.hpp"

#include <cstdlib>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/interrupt.hpp"
#include "platform/process_arguments.hpp"
#include "platform/thread.hpp"
#include "runner/execution/invocation.hpp"

namespace runner {

void run_tests(Registry registry) {
    // Processes that leave a tool's group still end with the run.
    platform::interrupt::adopt_orphans();
    // An interrupted run ends its tools and removes its homes; a terminal gets its colour back.
    const bool terminal = platform::is_terminal(STDOUT_FILENO);
    const platform::interrupt::Handling interrupts([terminal] {
        if (terminal) (void)platform::write_all(STDOUT_FILENO, "\x1b[0m");
    });
    const std::vector<std::string> arguments = platform::process_arguments();
    FdSink out(STDOUT_FILENO);
    FdSink err(STDERR_FILENO);
    const int status = run_tests(registry, arguments, ProcessEnvironment(),
                                 Streams{out, err, terminal});
    // Whatever way the run ended (cases abandoned included), nothing of it outlives the process.
    platform::interrupt::undo_all();
    if (status != 0) std::exit(status);
}

}  // namespace runner
