// What a tool starts ends with its case or, when it escaped the case, with the run, whichever way
// the run ends; homes go with their cases, however deep, and never take anything outside along.

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

#include "platform/system_extras.hpp"
#include "tests/e2e/process_watch.hpp"

namespace e2e {
namespace {

// What a process that leaves its tool's group starts can be followed only where the suite adopts
// orphans; elsewhere the end of a case reaches its tool's group alone.
const char* const adoption_needed = "this system lets no process adopt orphans";

// The case output of a case whose tool left processes in its group (how many of them the kill
// found still running depends on timing).
const std::regex ended_note(
    "note: the tool left [1-9][0-9]* process\\(es\\) running; they were ended with the case");

class Containment : public FixtureSuite {
protected:
    Result run_one() { return suite({"--exact", "golden_stop_nonexistent", "--show-output"}); }

    void expect_ended(const fs::path& pids, std::size_t count) {
        const std::vector<pid_t> started = pids_in(pids);
        EXPECT_EQ(started.size(), count) << "the tool did not start what it should";
        for (const pid_t pid : started) {
            EXPECT_TRUE(eventually([pid] { return has_ended(pid); }, seconds(5)))
                << "process " << pid << " outlived the run";
        }
    }
};

TEST_F(Containment, WhatAToolLeavesRunningEndsWithItsCaseOrItsRun) {
    struct Tool {
        const char* description;
        std::string start;  // records the pids of what it leaves
        std::size_t recorded;
        bool noted;  // whether the case output says processes were ended
        bool leaves_the_group;
    };
    const fs::path pids = scratch() / "pids";
    const std::string record = " echo $! >> '" + pids.string() + "'";
    const Tool tools[] = {
        {"a background child", "sleep 30 >/dev/null 2>&1 &" + record, 1, true, false},
        {"a background writer into the home",
         "(sleep 1; mkdir \"$HOME/resurrected\") >/dev/null 2>&1 &" + record, 1, true, false},
        {"a child in a new session", "setsid sleep 30 >/dev/null 2>&1 &" + record, 1, false, true},
        {"a child in a group of its own", "timeout 30 sleep 30 >/dev/null 2>&1 &" + record, 1,
         false, true},
        {"a tool that waits for its children", "sleep 0.1 & wait", 0, false, false},
    };
    // Without adoption the group is ended all the same, but what it held is not counted.
    const bool adopting = platform::orphans_can_be_adopted();
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.description);
        if (tool.leaves_the_group && !adopting) continue;
        fs::remove(pids);
        const Leftovers leftovers{pids};
        // The pause lets an escaping process leave the group before the case ends.
        fake_tool(tool.start + "\nsleep 0.3; echo STOPPED:nosuchid >&2; exit 0");
        const Result result = run_one();
        EXPECT_EQ(result.status, 0) << result.out;
        const std::string block = block_of(result.out, "golden_stop_nonexistent");
        if (tool.noted && adopting) {
            EXPECT_TRUE(std::regex_match(block, ended_note)) << result.out;
        } else {
            EXPECT_EQ(block, "") << result.out;
        }
        expect_ended(pids, tool.recorded);
        // Long enough for the writer to have re-created the home, had it lived on.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        EXPECT_TRUE(fs::is_empty(homes())) << "a home was left or came back";
    }
}

TEST_F(Containment, ChildrenTheRunnerHadBeforeItStartedAnyToolOutliveItsRun) {
    if (!platform::orphans_can_be_adopted()) GTEST_SKIP() << adoption_needed;
    // A shell that replaces itself by the suite hands it the children it had started. The tool
    // leaves a process in a session of its own, which the run must still end.
    const fs::path escaped = scratch() / "escaped";
    const Leftovers escaped_leftovers{escaped};
    fake_tool("setsid sleep 30 >/dev/null 2>&1 & echo $! >> '" + escaped.string() +
              "'\nsleep 0.3; echo STOPPED:nosuchid >&2; exit 0");
    const std::string suite_line = "exec '" + std::string(SUITE_PATH) + "' ";
    const fs::path siblings = scratch() / "siblings";
    const Leftovers sibling_leftovers{siblings};
    for (const std::string arguments :
         {"--help", "--list", "--bogus-option", "--exact golden_stop_nonexistent"}) {
        // Job control gives the first sibling a group of its own, which the group this test
        // starts the shell in (and ends afterwards) does not hold; the second leads a session.
        for (const std::string sibling : {"set -m; sleep 30", "setsid sleep 30"}) {
            SCOPED_TRACE(arguments + ", after " + sibling);
            fs::remove(siblings);
            const Result result =
                run("bash", {"-c", sibling + " >/dev/null 2>&1 & echo $! > '" + siblings.string() +
                                       "'; " + suite_line + arguments},
                    with_root({{"TMPDIR", homes().string()}}));
            EXPECT_NE(result.status, -1) << result.out << result.err;
            ASSERT_EQ(pids_in(siblings).size(), 1u);
            const pid_t pid = pids_in(siblings).front();
            EXPECT_FALSE(has_ended(pid)) << "the suite ended a process it did not start";
            ::kill(pid, SIGKILL);
        }
    }
    expect_ended(escaped, 2);

    // A reader of the suite's own report, started by the shell before the suite, reads it all.
    const fs::path log = scratch() / "log";
    const Result piped = run("bash", {"-c", suite_line + "--list > >(sleep 0.3; cat > '" +
                                                log.string() + "') 2>/dev/null"},
                             with_root());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(eventually([&] { return read_file(log).ends_with("9 tests, 0 benchmarks\n"); },
                           seconds(10)))
        << read_file(log);
}

TEST_F(Containment, WhatChildrenTheRunnerHadBeforeItStartedLeaveOutlivesItsRun) {
    // The shell's child starts a daemon while the suite runs (once a tool has started), so the
    // daemon is orphaned mid-run; the tool waits for it. A run without the shell gets the same
    // tool, its wait already over.
    const fs::path started = scratch() / "started";
    const fs::path ready = scratch() / "ready";
    const fs::path daemon = scratch() / "daemon";
    const Leftovers daemon_leftovers{daemon};
    const std::string wait_for = "for ((i = 0; i < 500; i++)); do [ -s '";
    fake_tool("[ \"$1\" = list ] && exit 1\necho > '" + started.string() + "'\n" + wait_for +
              ready.string() + "' ] && break; sleep 0.01; done\necho STOPPED:nosuchid >&2; exit 0");
    const std::string shell_child =
        "(" + wait_for + started.string() + "' ] && break; sleep 0.01; done\n"
        "setsid -f sh -c 'echo $$ > \"$0\"; exec sleep 30' '" + daemon.string() + "'\n" +
        wait_for + daemon.string() + "' ] && break; sleep 0.01; done\necho > '" +
        ready.string() + "') >/dev/null 2>&1 </dev/null &\n";
    const std::string suite_line = "exec '" + std::string(SUITE_PATH) + "' \"$@\"";
    // Passing, and failing with 101; one case at a time, so that the reports come in one order.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--exact", "golden_stop_nonexistent"},
          std::vector<std::string>{"--test-threads", "1", "--exact", "golden_stop_nonexistent",
                                   "golden_list_empty"}}) {
        SCOPED_TRACE(arguments.size());
        write_file(ready, "\n");
        const Result direct = suite(arguments);
        for (const fs::path& file : {started, ready, daemon}) fs::remove(file);

        std::vector<std::string> line = {"-c", shell_child + suite_line, "bash"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const Result wrapped = run("bash", line, with_root({{"TMPDIR", homes().string()}}));
        EXPECT_EQ(wrapped.status, direct.status);
        EXPECT_EQ(normalised(wrapped.out), normalised(direct.out));
        EXPECT_EQ(wrapped.err, direct.err);
        ASSERT_EQ(pids_in(daemon).size(), 1u) << "the daemon did not start";
        const pid_t pid = pids_in(daemon).front();
        EXPECT_FALSE(has_ended(pid)) << "the suite ended a daemon it did not start";
        ::kill(pid, SIGKILL);
    }
}

TEST_F(Containment, ARunBehindTheProcessKeepingEarlierChildrenIsInterruptedThroughIt) {
    if (!platform::orphans_can_be_adopted()) GTEST_SKIP() << adoption_needed;
    // The process the shell became keeps the shell's child and waits for the run: a signal it
    // gets reaches the run, and killing it ends the run all the same.
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string name = std::to_string(signal);
        const fs::path homes = scratch() / ("homes-" + name);
        const fs::path pids = scratch() / ("pids-" + name);
        const fs::path sibling = scratch() / ("sibling-" + name);
        const fs::path log = scratch() / ("log-" + name);
        fs::create_directory(homes);
        const Leftovers leftovers{pids};
        const Leftovers sibling_leftovers{sibling};
        fake_tool("sleep 30 & echo \"$! $$\" >> '" + pids.string() + "'; sleep 30");
        BackgroundSuite suite({"--exact", "golden_stop_nonexistent"}, homes, log, with_root(),
                              "sleep 300 >/dev/null 2>&1 & echo $! > '" + sibling.string() + "'");
        ASSERT_GT(suite.pid(), 0);
        ASSERT_TRUE(eventually([&] { return pids_in(pids).size() >= 2; }, seconds(20)))
            << read_file(log);

        ASSERT_EQ(::kill(suite.pid(), signal), 0);
        const int status = suite.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "wait status " << status << "\n" << read_file(log);
        for (const pid_t pid : pids_in(pids)) {
            EXPECT_TRUE(eventually([pid] { return has_ended(pid); }, seconds(10)))
                << "process " << pid << " outlived the run";
        }
        EXPECT_TRUE(eventually([&] { return fs::is_empty(homes); }, seconds(10)))
            << "a home was left behind";
        ASSERT_EQ(pids_in(sibling).size(), 1u);
        EXPECT_FALSE(has_ended(pids_in(sibling).front())) << "the shell's child was ended";
    }
}

TEST_F(Containment, AHomeThatAnEscapedProcessReCreatesIsRemovedWithTheRun) {
    if (!platform::orphans_can_be_adopted()) GTEST_SKIP() << adoption_needed;
    // Each case's tool leaves a process in a new session that brings the home back once the case
    // has removed it.
    const fs::path pids = scratch() / "pids";
    const Leftovers leftovers{pids};
    fake_tool("setsid bash -c 'while [ -d \"$HOME\" ]; do sleep 0.02; done; mkdir -p "
              "\"$HOME/back\"; sleep 30' >/dev/null 2>&1 < /dev/null & echo $! >> '" +
              pids.string() + "'\nexec '" + std::string(STAND_IN_TOOL) + "' \"$@\"");
    const Result result = suite({"--test-threads", "1"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_GE(pids_in(pids).size(), 9u);
    expect_ended(pids, pids_in(pids).size());
    EXPECT_TRUE(fs::is_empty(homes())) << "a home came back and stayed";
}

TEST_F(Containment, AToolReadingTheTerminalFailsAtOnceInsteadOfStopping) {
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no `script` to give the suite a terminal";
    fake_tool("if read -r line </dev/tty; then echo read; fi\necho STOPPED:nosuchid >&2; exit 0");
    // The suite runs in the foreground of a terminal of its own; `timeout` ends a hung run.
    const std::string line = "TMPDIR='" + homes().string() + "' '" SUITE_PATH +
                             std::string("' --exact golden_stop_nonexistent");
    const Result result = run("timeout", {"30", "script", "-qec", line, "/dev/null"}, with_root());
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("1 passed; 0 failed;"), std::string::npos) << result.out;
}

TEST_F(Containment, DeepHomesGoUnderATightDescriptorLimit) {
    // Every case's tool leaves a tree in its home deeper than the descriptors that four cases at a
    // time share (removing directories is slow on some disks: the unit tests go deeper).
    fake_tool("mkdir -p \"$HOME/$(printf 'd/%.0s' {1..300})\"\nexec '" +
              std::string(STAND_IN_TOOL) + "' \"$@\"");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers look at memory through a pipe of their own: out of descriptors, a type check
    // reports a sound object as a bad one. Still far fewer descriptors than the trees are deep.
    const std::string descriptors = "64";
#else
    const std::string descriptors = "24";
#endif
    const Result result =
        run("bash", {"-c", "ulimit -n " + descriptors + " && TMPDIR='" + homes().string() +
                               "' exec '" + SUITE_PATH + "' --test-threads 4"},
            with_root());
    EXPECT_NE(result.out.find("test result: "), std::string::npos) << result.out << result.err;
    EXPECT_EQ(result.out.find("could not remove"), std::string::npos) << result.out;
}

TEST_F(Containment, ABindMountInAHomeIsReportedAndWhatItShowsIsKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can bind-mount";
    if (!platform::mount_id(AT_FDCWD, "/")) {
        GTEST_SKIP() << "this system tells mounts apart by their device alone";
    }
    const fs::path outside = scratch() / "outside";
    const fs::path probe = scratch() / "probe";
    write_file(outside / "kept", "kept");
    fs::create_directory(probe);
    if (::mount(outside.c_str(), probe.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "bind mounts are not allowed here: " << std::strerror(errno);
    }
    ::umount(probe.c_str());

    const fs::path record = scratch() / "home";
    fake_tool("mkdir \"$HOME/mount\" && mount --bind '" + outside.string() +
              "' \"$HOME/mount\"\necho \"$HOME\" > '" + record.string() +
              "'\necho STOPPED:nosuchid >&2; exit 0");
    const Result result = run_one();
    const std::string home = read_file(record).substr(0, read_file(record).find('\n'));
    ASSERT_FALSE(home.empty()) << result.out;
    ::umount2((home + "/mount").c_str(), MNT_DETACH);
    fs::remove_all(home);

    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(block_of(result.out, "golden_stop_nonexistent"),
              "note: could not remove " + home + "/mount: Device or resource busy (os error 16)");
    EXPECT_EQ(result.err, "") << "reported once, in its case";
    EXPECT_EQ(read_file(outside / "kept"), "kept");
}

TEST_F(Containment, AToolIsEndedWhenItsOutputCannotBeHeld) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a virtual memory limit";
#endif
    const fs::path pids = scratch() / "pids";
    const Leftovers leftovers{pids};
    fake_tool("echo $$ >> '" + pids.string() + "'; head -c 1073741824 /dev/zero; sleep 30");
    const Result result =
        run("bash", {"-c", "ulimit -v 400000 && TMPDIR='" + homes().string() + "' exec '" +
                               SUITE_PATH + "' --exact golden_stop_all"},
            with_root());
    EXPECT_EQ(result.status, 101) << result.out << result.err;
    EXPECT_NE(result.out.find("std::bad_alloc"), std::string::npos) << result.out;
    expect_ended(pids, 1);
}

TEST_F(Containment, AnEarlyEndLeavesNoToolAndNoHomeOfTheAbandonedCases) {
    struct Ending {
        const char* description;
        std::vector<std::string> arguments;
    };
    const Ending endings[] = {
        {"fail-fast", {"-Z", "unstable-options", "--fail-fast", "--test-threads", "4"}},
        {"an output error", {"--logfile", "/dev/full", "--test-threads", "4"}},
    };
    const fs::path pids = scratch() / "pids";
    // golden_list_empty fails once the three cases started with it have started their tools,
    // which leave a child and wait.
    const std::string record = "'" + pids.string() + "'";
    fake_tool("if [ \"$1\" = list ]; then\n"
              "  for ((i = 0; i < 200; i++)); do [ \"$(cat " + record + " | wc -l)\" -ge 3 ] && break; sleep 0.05; done\n"
              "  exit 1\nfi\nsleep 30 & echo \"$! $$\" >> " + record + "; sleep 30");
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.description);
        fs::remove(pids);
        const Leftovers leftovers{pids};
        const Result result = suite(ending.arguments, {{"GOLDEN_BOOTSTRAP", "1"}});
        EXPECT_EQ(result.status, 101) << result.out << result.err;
        EXPECT_FALSE(pids_in(pids).empty()) << "no case was abandoned";
        expect_ended(pids, pids_in(pids).size());
        EXPECT_TRUE(fs::is_empty(homes())) << "an abandoned case's home was left";
    }
}

}  // namespace
}  // namespace e2e
