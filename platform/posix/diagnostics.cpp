// The POSIX fallbacks for diagnostics: the stack is not walked, and the signals POSIX defines are
// named from a table.

#include <csignal>

#include "platform/process.hpp"
#include "platform/system_extras.hpp"

namespace platform {

// Both functions are stateless and make no system calls, so they can be called in any order and
// from several threads at once; an empty result means "not known here", not a failure.
std::vector<std::string> stack_frames() { return {}; }

// The labels are the system's own macros because signal numbers differ between platforms: SIGUSR1
// is 10 on x86 Linux but 30 on macOS. The views point at string literals, so they stay valid for
// the whole run. An alias such as SIGIOT, equal to SIGABRT, cannot get its own case: duplicate
// labels do not compile.
std::optional<std::string_view> signal_abbreviation(int signal) {
    switch (signal) {
        case SIGABRT: return "ABRT";
        case SIGALRM: return "ALRM";
        case SIGBUS: return "BUS";
        case SIGCHLD: return "CHLD";
        case SIGCONT: return "CONT";
        case SIGFPE: return "FPE";
        case SIGHUP: return "HUP";
        case SIGILL: return "ILL";
        case SIGINT: return "INT";
        case SIGKILL: return "KILL";
        case SIGPIPE: return "PIPE";
        case SIGPROF: return "PROF";
        case SIGQUIT: return "QUIT";
        case SIGSEGV: return "SEGV";
        case SIGSTOP: return "STOP";
        case SIGSYS: return "SYS";
        case SIGTERM: return "TERM";
        case SIGTRAP: return "TRAP";
        case SIGTSTP: return "TSTP";
        case SIGTTIN: return "TTIN";
        case SIGTTOU: return "TTOU";
        case SIGURG: return "URG";
        case SIGUSR1: return "USR1";
        case SIGUSR2: return "USR2";
        case SIGVTALRM: return "VTALRM";
        case SIGXCPU: return "XCPU";
        case SIGXFSZ: return "XFSZ";
        // Zero, negative numbers and signals without a case, such as SIGWINCH or the real-time
        // ones, end here, so callers must check before using the name.
        default: return std::nullopt;
    }
}

}  // namespace platform
