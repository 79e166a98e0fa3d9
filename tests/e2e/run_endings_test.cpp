// How a run ends when its surroundings give way: a closed standard output, no procfs, no threads.

#include <csignal>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/thread.hpp"
#include "tests/e2e/e2e_support.hpp"

namespace e2e {
namespace {

using namespace std::string_literals;

const std::string broken_pipe = "error: io error when listing tests: Broken pipe (os error 32)\n";

class RunEndings : public FixtureSuite {
protected:
    // The suite started by bash after `setup` (limits, redirections), between `prefix` and
    // `suffix`, with the homes in a directory of the test's own; a death by a signal gives
    // 128 + the signal.
    Result suite_after(const std::string& setup, std::vector<std::string> arguments,
                       const std::string& prefix = "", const std::string& suffix = "") {
        fs::create_directories(homes());
        const std::string script =
            setup + "\n" + prefix + "\"$0\" \"$@\"" + suffix + "\nexit \"${PIPESTATUS[0]}\"";
        arguments.insert(arguments.begin(), {"-c", script, SUITE_PATH});
        return run("bash", std::move(arguments), with_root({{"TMPDIR", homes().string()}}));
    }

    fs::path homes() const { return scratch() / "homes"; }

    std::size_t homes_left() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(homes()), fs::directory_iterator()));
    }

    // Whether bash can run `command` after `setup`; the reason for a skip otherwise.
    static std::optional<std::string> unavailable(const std::string& setup,
                                                  const std::string& command) {
        const Result probe = run("bash", {"-c", setup + "\n" + command});
        if (probe.status == 0) return std::nullopt;
        return probe.err.empty() ? "status "s + std::to_string(probe.status) : probe.err;
    }
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
// Why the thread limits cannot be set up under a sanitizer.
constexpr const char* sanitizer_needs =
    "the sanitizer runtime needs threads (the leak check) and a vast address space of its own";

TEST_F(RunEndings, ClosedStandardOutputIsAnOutputErrorForListingsAndRuns) {
    // The suite starts only once the reader of its standard output has gone.
    const std::string dead_pipe = "exec 3> >(exec true)\nwait $!\nexec >&3 3>&-";
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--list"}, {"--list", "--format", "terse"}, {"-q", "--test-threads", "4"}}) {
        const Result result = suite_after(dead_pipe, arguments);
        EXPECT_EQ(result.status, 101) << arguments[0];
        EXPECT_EQ(result.err, broken_pipe) << arguments[0];
    }
    EXPECT_EQ(homes_left(), 0u);
}

TEST_F(RunEndings, ReaderLeavingDuringARunEndsItWithTheOutputError) {
    // The tools record how a broken pipe treats them: the default disposition ends a writer by
    // SIGPIPE (status 141), whatever the runner does with the signal.
    const fs::path statuses = scratch() / "statuses";
    fake_tool("yes | head -c 1 > /dev/null\necho \"${PIPESTATUS[0]}\" >> '" + statuses.string() +
              "'\nsleep 0.2\nexec '" + STAND_IN_TOOL + "' \"$@\"");

    const Result result =
        suite_after("", {"--test-threads", "4"}, "", " | head -c 20 > /dev/null");

    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.err, broken_pipe);
    const std::string recorded = read_file(statuses);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.find_first_not_of("141\n"), std::string::npos) << recorded;
}

TEST_F(RunEndings, CommandLineIsReadWithoutProcfs) {
    const std::string without_procfs =
        "unshare -rm bash -c 'mount -t tmpfs none /proc && test ! -e /proc/self && "
        "exec \"$0\" \"$@\"' ";
    if (sanitized) GTEST_SKIP() << "the sanitizer runtime reads /proc itself";
    if (const auto reason = unavailable("", without_procfs + "true")) {
        GTEST_SKIP() << "cannot hide /proc in a mount namespace here: " << *reason;
    }
    const auto in_namespace = [&](std::vector<std::string> arguments) {
        return suite_after("", std::move(arguments), without_procfs);
    };

    const Result help = in_namespace({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: "s + SUITE_PATH + " [OPTIONS]")) << help.out;

    const Result listing = in_namespace({"--list", "--exact", "golden_setup"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out, "golden_setup: test\n\n1 test, 0 benchmarks\n");

    const Result refused = in_namespace({"--test-threads", "0"});
    EXPECT_EQ(refused.status, 101);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "error: argument for --test-threads must not be 0\n");

    const Result filtered = in_namespace({"--exact", "golden_setup", "golden_list_empty"});
    EXPECT_EQ(filtered.status, 0) << filtered.out << filtered.err;
    EXPECT_NE(filtered.out.find("test result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; "
                                "7 filtered out;"),
              std::string::npos)
        << filtered.out;
    EXPECT_EQ(homes_left(), 0u);
}

TEST_F(RunEndings, HelpAndListingsNeedNoThread) {
    // An unprivileged user allowed one process: the suite itself, and no thread besides.
    const std::string one_process = "ulimit -u 1";
    const std::string as_user = "exec setpriv --reuid=64999 --regid=64999 --clear-groups ";
    if (sanitized) GTEST_SKIP() << sanitizer_needs;
    if (const auto reason =
            unavailable(one_process, as_user + "test -x " + SUITE_PATH)) {
        GTEST_SKIP() << "cannot run the suite as an unprivileged user with one process: "
                     << *reason;
    }
    if (!unavailable(one_process, as_user + "sh -c '(true)'")) {
        GTEST_SKIP() << "the process limit does not hold for an unprivileged user here";
    }

    const Result help = suite_after(one_process, {"--help"}, as_user);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(help.out.starts_with("Usage: ")) << help.out;

    const Result listing = suite_after(one_process, {"--list", "golden_stop"}, as_user);
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(listing.out,
              "golden_stop_all: test\ngolden_stop_nonexistent: test\n\n2 tests, 0 benchmarks\n");
}

// A thread's stack (as large as the stack limit) cannot fit in the address space that is left.
const std::string no_room_for_threads = "ulimit -s 4000000 && ulimit -v 3000000";

TEST_F(RunEndings, WithoutThreadsCasesRunOnTheMainThread) {
    if (sanitized) GTEST_SKIP() << sanitizer_needs;
    if (platform::current_thread_id() != static_cast<std::uint64_t>(::getpid())) {
        GTEST_SKIP() << "this build numbers threads itself, not as the system does";
    }
    // The tool records its parent, the thread that started it: the suite's main thread has the
    // process's own id.
    const fs::path parents = scratch() / "parents";
    fake_tool("echo \"$PPID\" >> '" + parents.string() + "'\nexec false");

    const Result run = suite_after(no_room_for_threads, {"--test-threads", "4", "golden_setup"});

    EXPECT_EQ(run.status, 101) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string recorded = read_file(parents);
    ASSERT_FALSE(recorded.empty());
    const std::string parent = recorded.substr(0, recorded.find('\n'));
    // Named by its case, as on a thread of its own.
    static const std::regex notice("thread 'golden_setup' \\(([0-9]+)\\) panicked");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.out, match, notice)) << run.out;
    EXPECT_EQ(match[1].str(), parent) << "the case ran on a thread of its own";
    EXPECT_NE(run.out.find("test result: FAILED. 0 passed; 1 failed;"), std::string::npos)
        << run.out;
    EXPECT_EQ(homes_left(), 0u);
}

TEST_F(RunEndings, WithoutTheSignalThreadAnInterruptHasItsDefaultEffect) {
    if (sanitized) GTEST_SKIP() << sanitizer_needs;
    fake_tool("kill -INT \"$PPID\"\nsleep 1");

    const Result run = suite_after(no_room_for_threads, {"--exact", "golden_setup"});

    // Died by SIGINT rather than running on with the signal blocked; nobody removed the home.
    EXPECT_EQ(run.status, 128 + SIGINT) << run.out << run.err;
    EXPECT_EQ(homes_left(), 1u);
}

}  // namespace
}  // namespace e2e
