#include "runner/entry.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/interrupt.hpp"
#include "platform/process_arguments.hpp"
#include "platform/thread.hpp"
#include "runner/execution/invocation.hpp"

namespace runner {
namespace {

// Lets a test engine tell a crash from a finished run: the file exists while the runner works and
// goes only when the runner ends normally, whatever the verdict.
class PrematureExitFile {
public:
    explicit PrematureExitFile(std::optional<std::string> path) : path_(std::move(path)) {
        if (path_) (void)platform::write_file(*path_, "");
    }
    ~PrematureExitFile() {
        std::error_code ignored;
        if (path_) std::filesystem::remove(*path_, ignored);
    }
    PrematureExitFile(const PrematureExitFile&) = delete;
    PrematureExitFile& operator=(const PrematureExitFile&) = delete;

private:
    std::optional<std::string> path_;
};

}  // namespace

void run_tests(Registry registry) {
    // A closed standard output is an output error to report, not a reason to die; the tools get
    // the default back when they start.
    std::signal(SIGPIPE, SIG_IGN);
    const auto arguments = platform::process_arguments();
    if (!arguments) {
        // Running with any other command line than the one given could pass what should fail.
        (void)platform::write_all(STDERR_FILENO, "error: the command line could not be read\n");
        std::exit(failure_status);
    }
    // Processes that leave a tool's group still end with the run.
    platform::interrupt::adopt_orphans();
    // An interrupted run ends its tools and removes its homes; a terminal gets its colour back.
    const bool terminal = platform::is_terminal(STDOUT_FILENO);
    std::optional<platform::interrupt::Handling> interrupts;
    try {
        interrupts.emplace([terminal] {
            if (terminal) (void)platform::write_all(STDOUT_FILENO, "\x1b[0m");
        });
    } catch (const std::system_error&) {
        // No thread to take the signals: they keep their default effect, and the run goes on.
    }
    FdSink out(STDOUT_FILENO);
    FdSink err(STDERR_FILENO);
    const ProcessEnvironment environment;
    int status = 0;
    {
        const PrematureExitFile premature_exit(
            non_empty_variable(variable::premature_exit_file, environment));
        status = run_tests(registry, *arguments, environment, Streams{out, err, terminal});
    }
    // Whatever way the run ended (cases abandoned included), nothing of it outlives the process.
    platform::interrupt::undo_all();
    if (status != 0) std::exit(status);
}

}  // namespace runner
