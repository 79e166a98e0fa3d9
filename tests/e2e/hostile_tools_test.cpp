// The suite against tools and golden files that misbehave, and against interruption: every result
// stays truthful, every isolated home is removed, and nothing outside a home is touched.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/system_extras.hpp"
#include "tests/e2e/process_watch.hpp"

namespace e2e {
namespace {

using namespace std::string_literals;

// Adds to the fixture what the permission tests need. Root passes over file modes, so a test of
// locked directories or unreadable files would prove nothing when run as root.
class HostileTools : public FixtureSuite {
protected:
    // A directory that every user may write in, for runs as another user.
    fs::path shared_dir(const std::string& name) {
        // Others may pass through scratch() to a known path below it but cannot list it. Without
        // the execute bits, the open mode of the new directory would be of no use to another user.
        fs::permissions(scratch(), fs::perms::owner_all | fs::perms::group_exec |
                                       fs::perms::others_exec);
        const fs::path dir = scratch() / name;
        fs::create_directory(dir);
        // Set separately because the mode given at creation is narrowed by the umask.
        fs::permissions(dir, fs::perms::all);
        return dir;
    }

    // Runs the suite as a user whom file permissions bind, with its homes in `homes`:
    // nobody when the tests run as root (who reads and removes whatever the modes say), else the
    // current user. Empty when that cannot be arranged.
    std::optional<Result> suite_bound_by_permissions(std::vector<std::string> arguments,
                                                     const fs::path& homes) {
        const Environment environment = with_root({{"TMPDIR", homes.string()}});
        // An ordinary user is already bound by permissions, so no change of user is needed.
        if (::geteuid() != 0) return run(SUITE_PATH, std::move(arguments), environment);
        if (!fs::exists("/usr/bin/setpriv")) return std::nullopt;
        // The tool and the suite must be runnable by that user too.
        if (!fs::is_symlink(tool())) {
            fs::permissions(tool(), fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
        }
        // Clearing the supplementary groups keeps the new user from retaining access through a
        // group of root. The \"--\" ends setpriv's own options, so those meant for the suite are
        // not taken by it.
        std::vector<std::string> line = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                         "--", SUITE_PATH};
        line.insert(line.end(), arguments.begin(), arguments.end());
        return run("/usr/bin/setpriv", std::move(line), environment);
    }
};

// Each signal gets its own homes, pid list and log, so nothing left by one round can satisfy or
// spoil the checks of the next.
TEST_F(HostileTools, AnInterruptedRunEndsItsToolsRemovesItsHomesAndDiesByTheSignal) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string name = std::to_string(signal);
        const fs::path homes = scratch() / ("homes-" + name);
        const fs::path pids = scratch() / ("pids-" + name);
        fs::create_directory(homes);
        const Leftovers leftovers{pids};
        // Each tool records itself and a child of its own, then waits longer than the test does.
        fake_tool("sleep 30 & echo \"$! $$\" >> '" + pids.string() + "'; sleep 30");

        // Three cases run at once and each records two processes, so the wait below is for six
        // ids.
        constexpr std::size_t threads = 3;
        BackgroundSuite suite({"--test-threads", std::to_string(threads)}, homes,
                              scratch() / ("log-" + name), with_root());
        ASSERT_GT(suite.pid(), 0);
        // The signal may be sent only once all three tools run with their children; earlier, there
        // would be fewer processes and homes to clean up and the test would show less.
        ASSERT_TRUE(eventually([&] { return pids_in(pids).size() >= 2 * threads; }, seconds(20)))
            << "the tools of the running cases did not start: " << read_file(pids);
        ASSERT_EQ(std::distance(fs::directory_iterator(homes), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(threads))
            << "each running case has its home";

        ASSERT_EQ(::kill(suite.pid(), signal), 0);
        const int status = suite.wait();
        // The suite has to die by the signal itself, which a calling shell can tell from an
        // ordinary exit with a failure status. WTERMSIG has a meaning only after WIFSIGNALED is
        // true.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "wait status " << status << "\n" << read_file(scratch() / ("log-" + name));
        for (const pid_t pid : pids_in(pids)) {
            // A killed process may stay visible for a moment until it is reaped, hence the waiting
            // instead of a single look.
            EXPECT_TRUE(eventually([pid] { return has_ended(pid); }, seconds(10)))
                << "process " << pid << " outlived the run";
        }
        EXPECT_TRUE(fs::is_empty(homes)) << "a home was left behind";
    }
}

// The signal has to arrive within the short time of writing, so the test watches the directory and
// strikes when a temporary file shows. Afterwards the golden file must be either wholly old or
// wholly new.
TEST_F(HostileTools, AnUpdateInterruptedWhileItWritesLeavesNoTemporaryFile) {
    // A long new listing, so that its golden file takes a while to write.
    fake_tool("head -c 134217728 /dev/zero; echo 'No online listeners. Pass --all to include "
              "offline.' >&2");
    const std::string old_listing = read_file(golden() / "list_empty.stdout");
    // Temporary files are told apart by the leading dot in their name. The directory is read
    // afresh on each call, so the same function serves for polling and for the final check.
    const auto temporary_files = [&] {
        std::vector<std::string> found;
        for (const auto& file : fs::directory_iterator(golden())) {
            if (file.path().filename().string().starts_with(".")) found.push_back(file.path());
        }
        return found;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path homes = scratch() / ("homes-" + std::to_string(round));
        fs::create_directory(homes);
        BackgroundSuite suite({"--exact", "golden_list_empty"}, homes,
                              scratch() / ("log-" + std::to_string(round)),
                              with_root({{"GOLDEN_UPDATE", "1"}}));
        ASSERT_GT(suite.pid(), 0);
        // Interrupted as soon as the new golden file is being written.
        const auto give_up = std::chrono::steady_clock::now() + seconds(60);
        // Polling every 200 microseconds keeps the chance of missing the write small, and the
        // deadline ends the loop if an update never starts writing.
        while (temporary_files().empty() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_FALSE(temporary_files().empty()) << "the update was never seen being written";
        ASSERT_EQ(::kill(suite.pid(), SIGINT), 0);
        const int status = suite.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        EXPECT_EQ(temporary_files(), std::vector<std::string>{});
        const std::string listing = read_file(golden() / "list_empty.stdout");
        // Both outcomes are right, depending on how far the update had come when the signal
        // arrived. 134217728 bytes is the full 128 MiB listing; any other length that is not the
        // old text would be a torn file.
        EXPECT_TRUE(listing == old_listing || listing.size() == 134217728u)
            << "the golden file holds a part: " << listing.size() << " bytes";
        // If the new listing got through, the next round would find it right and write nothing, so
        // the old text is put back.
        write_file(golden() / "list_empty.stdout", old_listing);
        EXPECT_TRUE(fs::is_empty(homes));
    }
}

// This case compares the exit code and not the listing, so the 1 GiB (1073741824 bytes) only has
// to be taken in without upsetting the result.
TEST_F(HostileTools, AGibibyteOnStandardOutputIsTakenInFull) {
    fake_tool("head -c 1073741824 /dev/zero; exit 0");
    const Result result = suite({"--exact", "golden_stop_all"});
    // The report is cut to 4096 characters so that a failure does not print an enormous output.
    EXPECT_EQ(result.status, 0) << result.out.substr(0, 4096);
    EXPECT_NE(result.out.find("test result: ok. 1 passed;"), std::string::npos);
}

// `expected` is a std::string and not a pointer because it may contain NUL characters, at which a
// C string would end.
struct Outcome {
    const char* description;
    std::string tool;
    const char* name;
    std::string expected;  // in the report: the case's result line, or its failure message
};

TEST_F(HostileTools, BytesThatAreNotTextAreReportedAsTheyCame) {
    // In the first row \\303 is a lead byte without its continuation, and \\355\\240\\200 encodes
    // a surrogate; the marker between them must still be found. In the second, the NUL stays,
    // \\377 becomes one U+FFFD and the unfinished \\342\\202 becomes one more; the s suffix keeps
    // the text whole past the NUL. In the third, x, NUL and \\377 appear as 120, 0 and 255.
    const Outcome outcomes[] = {
        {"marker among NUL bytes and ill-formed sequences",
         R"(printf 'out\0\377'; printf '\0\303(STOPPED:nosuchid\355\240\200\0' >&2)",
         "golden_stop_nonexistent", "test golden_stop_nonexistent ... ok"},
        {"no marker", R"(printf 'out\0\377'; printf 'a\0b\377c\342\202' >&2)",
         "golden_stop_nonexistent",
         "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: a\0b\uFFFDc\uFFFD\n"s},
        {"standard output compared byte for byte",
         R"(printf 'x\0\377'; echo 'No online listeners. Pass --all to include offline.' >&2)",
         "golden_list_empty", "assertion `left == right` failed\n  left: [120, 0, 255]\n right: []\n"},
    };
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.description);
        fake_tool(outcome.tool);
        const Result result = suite({"--exact", outcome.name});
        EXPECT_NE(result.out.find(outcome.expected), std::string::npos) << result.out;
    }
}

TEST_F(HostileTools, AToolThatClosesItsStandardOutputEarlyIsReadToTheEnd) {
    // Closing standard output gives the reader an early end of file on one stream only. In the
    // first row the marker follows a million bytes and a pause on standard error, so a reader that
    // stopped at the first end would miss it. In the second, the closed stream must count as empty
    // output, which matches the golden listing.
    const Outcome outcomes[] = {
        {"standard error goes on", R"(exec >&-; head -c 1000000 /dev/zero | tr '\0' x >&2
sleep 0.2; echo >&2; echo STOPPED:nosuchid >&2)",
         "golden_stop_nonexistent", "test golden_stop_nonexistent ... ok"},
        {"nothing written on standard output",
         "exec >&-; sleep 0.2; echo 'No online listeners. Pass --all to include offline.' >&2",
         "golden_list_empty", "test golden_list_empty ... ok"},
    };
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.description);
        fake_tool(outcome.tool);
        const Result result = suite({"--exact", outcome.name});
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find(outcome.expected), std::string::npos) << result.out;
    }
}

// `kill -TERM 0` reaches each process in the sender's group. If the suite shared that group, it
// would die too and there would be no report to read.
TEST_F(HostileTools, AToolThatSignalsItsWholeProcessGroupFailsOnlyItsCase) {
    // The tool's group is its own: the suite survives and reports the death as it was.
    fake_tool("sleep 30 & kill -TERM 0; sleep 30");
    const Result result = suite({"--exact", "golden_stop_all"});
    EXPECT_EQ(result.status, 101);
    // Death by SIGTERM shows as -1, like other deaths by a signal.
    EXPECT_NE(result.out.find("exit code mismatch for stop_all\n  left: -1\n right: 0\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("test result: FAILED. 0 passed; 1 failed;"), std::string::npos);
}

// The home is built to resist removal: directories without write or any permission, FIFOs, on
// which an ordinary open for reading would block, and links that lead outside. Removal has to
// unlock what is inside the home while unlinking the links instead of following them.
TEST_F(HostileTools, AHomeWithLockedDirectoriesAFifoAndLinksOutsideIsRemovedAlone) {
    const fs::path outside = shared_dir("outside");
    write_file(outside / "kept", "kept");
    write_file(outside / "locked/kept", "kept too");
    // A removal that followed a link would have to change this mode to delete the file inside, and
    // the comparison of permissions at the end would show it.
    fs::permissions(outside / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Kept outside the home, since the home is gone by the time the test reads it.
    const fs::path record = shared_dir("record") / "home";
    const std::string outside_text = "'" + outside.string() + "'";
    // With `set -e` the first failing step ends the script, so the record written last proves that
    // the whole tree was built. The innermost directories are locked first, because once the outer
    // one has mode 000 an ordinary user cannot reach what is below.
    fake_tool(R"(set -e
mkdir -p "$HOME/locked/inner/deep" "$HOME/sealed/inner"
echo x > "$HOME/locked/inner/deep/file"; echo y > "$HOME/sealed/inner/file"
mkfifo "$HOME/fifo" "$HOME/locked/inner/fifo"
ln -s )" + outside_text + R"( "$HOME/outside"
ln -s )" + outside_text + R"( "$HOME/locked/inner/outside"
ln -s )" + outside_text + R"(/kept "$HOME/sealed/inner/kept"
chmod 500 "$HOME/locked/inner/deep" "$HOME/locked/inner" "$HOME/locked"
chmod 000 "$HOME/sealed/inner" "$HOME/sealed"
echo "$HOME" > ')" + record.string() + "'");

    const fs::path homes = shared_dir("homes");
    const auto result = suite_bound_by_permissions({"--exact", "golden_stop_all"}, homes);
    if (!result) GTEST_SKIP() << "no way to run the suite as a user bound by permissions";
    EXPECT_EQ(result->status, 0) << result->out;
    EXPECT_NE(result->out.find("test result: ok. 1 passed;"), std::string::npos);

    const std::string home = read_file(record);
    ASSERT_FALSE(home.empty()) << "the tool did not run to its end";
    // `echo` ended the path with a line feed, which is cut off here. symlink_status does not
    // follow links, so even a dangling link left at that path would count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.substr(0, home.size() - 1))));
    EXPECT_TRUE(fs::is_empty(homes));
    EXPECT_EQ(read_file(outside / "kept"), "kept");
    EXPECT_EQ(read_file(outside / "locked/kept"), "kept too");
    EXPECT_EQ(fs::status(outside / "locked").permissions(),
              fs::perms::owner_read | fs::perms::owner_exec)
        << "nothing outside the home is touched through a link";
}

// The sleep is started from a subshell that exits at once, so it is orphaned while still holding
// the tool's standard error. The reader therefore sees no end of file after the tool's exit and
// has to give up, but the marker has already arrived and the case passes.
TEST_F(HostileTools, OutputLeftOpenByABackgroundProcessIsGivenUpOnWithANote) {
    const fs::path lingering = scratch() / "lingering";
    const Leftovers leftovers{lingering};
    fake_tool("( sleep 30 >&2 & echo $! > '" + lingering.string() +
              "' ); echo STOPPED:nosuchid >&2; exit 0");
    // A passed case normally keeps its output to itself; --show-output brings the note into the
    // report.
    const Result result = suite({"--exact", "golden_stop_nonexistent", "--show-output"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("test golden_stop_nonexistent ... ok"), std::string::npos);
    // Where no orphan comes back, the group is ended without a count of what it held.
    EXPECT_EQ(block_of(result.out, "golden_stop_nonexistent"),
              std::string("note: the tool exited but something it started kept its output open; "
                          "reading stopped after the grace period") +
                  (platform::orphans_can_be_adopted()
                       ? "\nnote: the tool left 1 process(es) running; they were ended with the case"
                       : ""));
    // Fatal, because front() below needs an element.
    ASSERT_EQ(pids_in(lingering).size(), 1u);
    // Checked once without waiting: the process must already be dead when the suite has finished.
    EXPECT_TRUE(has_ended(pids_in(lingering).front()));
}

// The nine results of a full run: `failures` (name and message) failed, the rest passed.
void expect_only_failures(const Result& result,
                          const std::vector<std::pair<std::string, std::string>>& failures) {
    // Goes through all cases and not just the failures, so a case that wrongly fails is found by
    // name. The names in `failures` must be distinct and known, and there must be at least one,
    // since the summary below says FAILED.
    for (const std::string_view name : all_cases) {
        const auto failure = std::find_if(failures.begin(), failures.end(),
                                          [&](const auto& item) { return item.first == name; });
        const std::string verdict = failure == failures.end() ? " ... ok" : " ... FAILED";
        EXPECT_NE(result.out.find("test " + std::string(name) + verdict), std::string::npos)
            << name << "\n" << result.out;
        if (failure != failures.end()) {
            EXPECT_NE(result.out.find(failure->second), std::string::npos) << result.out;
        }
    }
    // For two failures this reads \"7 passed; 2 failed;\", which also catches a case counted twice
    // or not at all.
    const std::string summary = "test result: FAILED. " + std::to_string(9 - failures.size()) +
                                " passed; " + std::to_string(failures.size()) + " failed;";
    EXPECT_NE(result.out.find(summary), std::string::npos) << result.out;
}

// Three golden files are odd but only two are wrong. A directory in place of a file cannot be
// read, and the byte 0xc0 cannot occur in UTF-8. The third is large but valid.
TEST_F(HostileTools, BadGoldenFilesFailTheirOwnCasesOnly) {
    fs::remove(golden() / "setup.exitcode");
    fs::create_directory(golden() / "setup.exitcode");
    write_file(golden() / "unknown_cmd.exitcode", "2\xc0\n");
    // 64 << 20 is 67108864 spaces before the 0. Blanks around the number are ignored, so the case
    // has to pass however long they are.
    write_file(golden() / "stop_all.exitcode", std::string(64 << 20, ' ') + "0\n");
    const Result result = suite({});
    EXPECT_EQ(result.status, 101);
    expect_only_failures(
        result, {{"golden_setup",
                  "Failed to read " + golden_path("setup.exitcode") + ": Is a directory (os error 21)\n"},
                 {"golden_unknown_cmd", "Failed to read " + golden_path("unknown_cmd.exitcode") +
                                            ": stream did not contain valid UTF-8\n"}});
}

TEST_F(HostileTools, UnreadableGoldenFilesFailTheirOwnCasesOnly) {
    // Mode 000 shuts out the owner as well, so the test also works when the suite runs as the
    // current, ordinary user.
    for (const char* file : {"list_empty.stdout", "session_resume_empty.exitcode"}) {
        fs::permissions(golden() / file, fs::perms::none);
    }
    const auto result = suite_bound_by_permissions({}, shared_dir("homes"));
    if (!result) GTEST_SKIP() << "no way to run the suite as a user bound by permissions";
    EXPECT_EQ(result->status, 101);
    const std::string denied = ": Permission denied (os error 13)\n";
    // The two denied files belong to different cases and different kinds of check, one a listing
    // and one an exit code; the other seven must pass.
    expect_only_failures(
        *result, {{"golden_list_empty", "Failed to read " + golden_path("list_empty.stdout") + denied},
                  {"golden_session_resume_empty",
                   "Failed to read " + golden_path("session_resume_empty.exitcode") + denied}});
}

}  // namespace
}  // namespace e2e
