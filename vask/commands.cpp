/*
 * Carries out the tool's commands against the state on disk and exposes them as a table. A command
 * checks its arguments, finds the state root and works through ListenerStore; setup, resume and
 * cleanup also use SessionFile under the same root. Status lines such as READY: and SENT: go to
 * standard error, while list writes its rows to standard output. Wrong arguments and failures
 * leave as exceptions, but deliver itself returns 1 when the listener is not online.
 */
#include "commands.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <iostream>
#include <string>
#include <system_error>

#include "listener_store.hpp"
#include "session_file.hpp"
#include "state_root.hpp"
#include "errors.hpp"

namespace vask {

namespace {

void expect_argument_count(Arguments arguments, std::size_t count) {
    if (arguments.size() < count) throw UsageError{"missing argument"};
    if (arguments.size() > count) throw UsageError{"too many arguments"};
}

// A closed standard input reads as empty; any other read error is a failure.
std::string read_standard_input() {
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (count == 0) return text;
        if (count > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(count));
        } else if (errno == EBADF) {
            return text;
        } else if (errno != EINTR) {
            // EINTR is excluded above, so an interrupted read goes round the loop again with the
            // text gathered so far.
            throw std::system_error(errno, std::generic_category(), "cannot read standard input");
        }
    }
}

int run_setup(Arguments arguments) {
    expect_argument_count(arguments, 1);
    const auto id = arguments[0];
    const auto root = state_root_from_environment();
    // bring_online throws on a bad id, so it runs before record and such an id does not reach the
    // session.
    ListenerStore{root}.bring_online(id);
    SessionFile{root}.record(id);
    std::cerr << "READY:" << id << '\n';
    return 0;
}

int run_deliver(Arguments arguments) {
    expect_argument_count(arguments, 2);
    const auto id = arguments[0];
    const auto from = arguments[1];
    // Checked before the target is looked up and before standard input is read, so a bad sender is
    // a usage error even when the target is offline.
    require_valid_id(from);
    const ListenerStore store{state_root_from_environment()};
    if (!store.is_online(id)) {
        std::cerr << "NO_PERCH:" << id << "\nvask: listener '" << id << "' is not online\n";
        return 1;
    }
    std::string message = read_standard_input();
    // Just one line feed goes, the one that echo adds: "hi\n\n" is delivered as "hi\n".
    if (message.ends_with('\n')) message.pop_back();
    store.append_to_inbox(id, from, message);
    std::cerr << "SENT:" << id << '\n';
    return 0;
}

int run_list(Arguments arguments) {
    const bool all = arguments.size() == 1 && arguments[0] == "--all";
    if (!arguments.empty() && !all) {
        throw UsageError{"unexpected argument '" + std::string{arguments[0]} + "'"};
    }
    bool printed = false;
    for (const auto& listener : ListenerStore{state_root_from_environment()}.listeners()) {
        if (!listener.online && !all) continue;
        std::cout << listener.id << '\t' << (listener.online ? "online" : "offline") << '\n';
        printed = true;
    }
    // Output is buffered, so a write error may show up only at the flush; without it, list could
    // return 0 with rows lost.
    if (!std::cout.flush()) throw std::runtime_error{"cannot write to standard output"};
    if (!printed) {
        std::cerr << (all ? "No listeners.\n" : "No online listeners. Pass --all to include offline.\n");
    }
    return 0;
}

int run_stop(Arguments arguments) {
    expect_argument_count(arguments, 1);
    const ListenerStore store{state_root_from_environment()};
    // No listener can be called --all, because an id starting with '-' is refused.
    if (arguments[0] == "--all") {
        bool stopped_any = false;
        for (const auto& listener : store.listeners()) {
            if (!listener.online) continue;
            store.take_offline(listener.id);
            std::cerr << "STOPPED:" << listener.id << '\n';
            stopped_any = true;
        }
        if (!stopped_any) std::cerr << "No online listeners to stop.\n";
        return 0;
    }
    const auto id = arguments[0];
    // An offline or unknown listener gives false, which adds a note below but keeps the status at
    // 0.
    const bool was_online = store.take_offline(id);
    std::cerr << "STOPPED:" << id << '\n';
    if (!was_online) std::cerr << "note: " << id << " was not running\n";
    return 0;
}

int run_session_resume(Arguments arguments) {
    expect_argument_count(arguments, 0);
    const auto root = state_root_from_environment();
    const SessionFile session{root};
    if (!session.exists()) {
        std::cerr << "No session to resume.\n";
        return 0;
    }
    const ListenerStore store{root};
    for (const auto& id : session.listener_ids()) {
        // bring_online creates the directory when there is none, so without this test a removed
        // listener would come back.
        if (!store.exists(id)) {
            std::cerr << "note: " << id << " was removed, not resumed\n";
        } else if (store.is_online(id)) {
            std::cerr << "note: " << id << " is already online\n";
        } else {
            store.bring_online(id);
            std::cerr << "RESUMED:" << id << '\n';
        }
    }
    return 0;
}

int run_cleanup_session(Arguments arguments) {
    expect_argument_count(arguments, 0);
    const auto root = state_root_from_environment();
    const bool had_session = SessionFile{root}.remove();
    const ListenerStore store{root};
    int removed = 0;
    // listeners() returns a finished list, so removing directories inside the loop does not
    // disturb a directory walk. Online listeners outlive the session.
    for (const auto& listener : store.listeners()) {
        if (listener.online) continue;
        store.remove(listener.id);
        ++removed;
    }
    std::cerr << (had_session ? "Session ended" : "No session") << "; removed " << removed
              << " offline listener(s).\n";
    return 0;
}

// The usage text shows the commands in this order, and dispatch takes the first entry whose name
// matches, so names must be unique.
constexpr std::array commands{
    CommandEntry{"setup", "<id>", "Bring listener <id> online", run_setup},
    CommandEntry{"deliver", "<id> <from>", "Deliver standard input to listener <id>", run_deliver},
    CommandEntry{"list", "[--all]", "List online listeners (--all: offline ones too)", run_list},
    CommandEntry{"stop", "<id> | --all", "Stop listener <id>, or every online listener", run_stop},
    CommandEntry{"session-resume", "", "Bring the session's listeners back online", run_session_resume},
    CommandEntry{"cleanup-session", "", "End the session and remove offline listeners", run_cleanup_session},
};

}  // namespace

// The array has static storage, so the span and pointers to its entries stay valid for the whole
// run.
std::span<const CommandEntry> command_table() { return commands; }

}  // namespace vask
