#include "runner/main/entry.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/file.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/interrupt.hpp"
#include "platform/system_extras.hpp"
#include "platform/thread.hpp"
#include "runner/main/invocation.hpp"

namespace runner {
namespace {

// Lets a test engine tell a crash from a finished run: the file exists while the runner works and
// goes only when the runner ends normally, whatever the verdict. Only the file this run made is
// removed: a path that exists already (a file, a link, a device) is left exactly as it is, and so
// is a file put in the place of the runner's own (which stays open, so that no other file can
// have its number).
class PrematureExitFile {
public:
    explicit PrematureExitFile(const std::optional<std::string>& path) {
        if (!path) return;
        file_ = platform::FileDescriptor(
            ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file_.is_open()) {
            path_ = *path;
            return;
        }
        const int error = errno;
        const std::string name(variable::premature_exit_file);
        (void)platform::write_all(
            STDERR_FILENO,
            error == EEXIST ? "warning: " + name + " names " + *path +
                                  ", which exists already; it is left as it is\n"
                            : "warning: could not create " + name + " " + *path + ": " +
                                  platform::OsError(error).describe() + "\n");
    }
    ~PrematureExitFile() {
        struct stat made {};
        struct stat now {};
        if (file_.is_open() && ::fstat(file_.get(), &made) == 0 &&
            ::lstat(path_.c_str(), &now) == 0 && now.st_dev == made.st_dev &&
            now.st_ino == made.st_ino) {
            ::unlink(path_.c_str());
        }
    }
    PrematureExitFile(const PrematureExitFile&) = delete;
    PrematureExitFile& operator=(const PrematureExitFile&) = delete;

private:
    std::string path_;
    platform::FileDescriptor file_;
};

}  // namespace

void run_tests(int argc, char* argv[], Registry registry, Afterword afterword) {
    // Processes that leave a tool's group still end with the run. First, while the process has a
    // single thread: it may split in two.
    platform::interrupt::adopt_orphans();
    // A closed standard output is an output error to report, not a reason to die; the tools get
    // the default back when they start.
    std::signal(SIGPIPE, SIG_IGN);
    // A finished case's long output and messages would otherwise stay resident for the rest of
    // the run; smaller blocks given back at once would cost every case a flush of the other
    // processors' address translations.
    platform::return_long_blocks_when_freed();
    if (argc < 0 || (argc > 0 && argv == nullptr)) {
        // Running with any other command line than the one given could pass what should fail.
        (void)platform::write_all(STDERR_FILENO, "error: the command line could not be read\n");
        std::exit(failure_status);
    }
    const std::vector<std::string> arguments(argv, argv + argc);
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
        status = invoke(registry, arguments, environment, Streams{out, err, terminal});
    }
    // Whatever way the run ended (cases abandoned included), nothing of it outlives the process.
    platform::interrupt::undo_all();
    if (afterword != nullptr) afterword();
    if (status != 0) std::exit(status);
}

}  // namespace runner
