// The nine golden cases against fake tools and golden files in a project root of the test's own,
// and against the source tree's.

#include "tests/e2e/e2e_support.hpp"

namespace e2e {
namespace {

using GoldenCases = FixtureSuite;

TEST_F(GoldenCases, AllNinePassAgainstTheStandInTool) {
    const Result result = suite({});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("test result: ok. 9 passed; 0 failed;"), std::string::npos);
}

// Without the variable the suite reads the source tree's golden files and runs the tool built
// there. A user may have added cases of their own there, so only the nine are run and counted.
TEST(ShippedRoot, TheNineCasesPassAgainstTheSourceTree) {
    const auto homes = std::get<platform::TempDir>(platform::TempDir::create());
    // `env -u` drops a GOLDEN_PROJECT_ROOT that the test process may have inherited, which run()
    // alone could not do, as its environment list holds only variables to set. TMPDIR points at a
    // directory of the test's own, so that homes left behind can be noticed.
    std::vector<std::string> line = {"-u", "GOLDEN_PROJECT_ROOT", "TMPDIR=" + homes.path().string(),
                                     SUITE_PATH, "--test-threads", "1", "--exact"};
    line.insert(line.end(), all_cases.begin(), all_cases.end());
    const Result result = run("env", std::move(line));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    for (const std::string_view name : all_cases) {
        // The text after the name keeps golden_deliver from also matching the line of
        // golden_deliver_no_target.
        EXPECT_EQ(lines_with(result.out, "test " + std::string(name) + " ... ok").size(), 1u)
            << name << "\n" << result.out;
    }
    EXPECT_NE(result.out.find("test result: ok. 9 passed; 0 failed;"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(homes.path())) << "a home was left behind";
}

// One row of the table below: a tool that breaks a single expectation, and the notice that this
// must produce. The tool has to satisfy the checks that come before the one under test, or an
// earlier message would appear instead.
struct FailureCase {
    const char* description;
    std::string tool;     // body of the fake tool at the default path
    const char* name;     // the case run alone
    std::string message;  // what its failure notice must say
};

TEST_F(GoldenCases, EachCheckRaisesItsMessage) {
    // Creates the directory but not the `ready` file in it. Together with the READY line and a
    // zero exit status, the setup case gets past its other checks and stops at the missing file.
    const std::string ready_dir = "mkdir -p \"$ZPA_HOME/vaskery/testid\"";
    // Several rows depend on the value a check reports. A tool killed by a signal has no exit code
    // and is shown as -1; `x` on standard output is shown as its byte value 120; each of the two
    // ill-formed bytes becomes one U+FFFD. The marker rows for golden_unknown_cmd exit with 2 and
    // the one for golden_deliver_no_target with 1, because the exit code is compared first. In the
    // list row the message ends with two newlines, one from the tool's echo and one from the
    // notice.
    const FailureCase cases[] = {
        {"exit code", "exit 1", "golden_setup",
         "assertion `left == right` failed: exit code mismatch for setup\n  left: 1\n right: 0\n"},
        {"signal death", "kill -9 $$", "golden_stop_all",
         "assertion `left == right` failed: exit code mismatch for stop_all\n  left: -1\n"
         " right: 0\n"},
        {"first marker of two", "echo 'usage: nothing' >&2; exit 2", "golden_unknown_cmd",
         "unknown_cmd stderr should mention 'foobar', got: usage: nothing\n"},
        {"second marker of two", "echo \"no $1 here\" >&2; exit 2", "golden_unknown_cmd",
         "unknown_cmd stderr should contain 'Usage:', got: no foobar here\n"},
        {"empty standard error", "exit 0", "golden_stop_nonexistent",
         "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: \n"},
        {"ill-formed standard error", "printf 'bad \\xff\\xfe end' >&2", "golden_stop_nonexistent",
         "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: bad \uFFFD\uFFFD end\n"},
        {"standard output", "printf 'x'; exit 0", "golden_list_empty",
         "assertion `left == right` failed\n  left: [120]\n right: []\n"},
        {"list marker", "echo 'No online listeners.' >&2", "golden_list_empty",
         "list_empty stderr should contain the LIST-05 hint, got: No online listeners.\n\n"},
        {"ready file", "echo READY:testid >&2; " + ready_dir, "golden_setup",
         "assertion failed: home.path().join(\".zpa/vaskery/testid/ready\").exists()\n"},
        {"pipeline exit code", "cat >/dev/null; exit 0", "golden_deliver_no_target",
         "assertion `left == right` failed: exit code mismatch for deliver_no_target\n"
         "  left: 0\n right: 1\n"},
        {"pipeline marker", "exit 1", "golden_deliver_no_target",
         "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: \n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.description);
        fake_tool(c.tool);
        const Result result = suite({"--exact", c.name});
        EXPECT_EQ(result.status, 101);
        EXPECT_NE(result.out.find("test " + std::string(c.name) + " ... FAILED"), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(") panicked at tests/golden_vask.cpp:"), std::string::npos);
        // The location line ends with a colon and a newline, so this ties the message to the start
        // of the notice and not just to somewhere in the report.
        EXPECT_NE(result.out.find(":\n" + c.message), std::string::npos) << result.out;
    }
}

TEST_F(GoldenCases, GoldenFileFailuresNameThePathAfterTheToolHasRun) {
    // The file is created by the tool itself; its existence after a failed read proves that the
    // tool was called although its golden file was missing.
    const fs::path ran = scratch() / "ran";
    fake_tool("touch '" + ran.string() + "'; exit 0");

    fs::remove(golden() / "setup.exitcode");
    Result result = suite({"--exact", "golden_setup"});
    EXPECT_TRUE(fs::exists(ran));
    EXPECT_NE(result.out.find("Failed to read " + golden_path("setup.exitcode") +
                              ": No such file or directory (os error 2)\n"),
              std::string::npos)
        << result.out;

    // The byte 0xff cannot occur in valid UTF-8, so the file can be read but not accepted as text.
    write_file(golden() / "stop_all.exitcode", "0\xff\n");
    result = suite({"--exact", "golden_stop_all"});
    EXPECT_NE(result.out.find("Failed to read " + golden_path("stop_all.exitcode") +
                              ": stream did not contain valid UTF-8\n"),
              std::string::npos)
        << result.out;

    fs::remove(golden() / "stop_nonexistent.exitcode");
    // On Linux a directory can be opened for reading, and only the read itself fails with error
    // 21, so this takes a different path from the missing file above.
    fs::create_directory(golden() / "stop_nonexistent.exitcode");
    result = suite({"--exact", "golden_stop_nonexistent"});
    EXPECT_NE(result.out.find("Failed to read " + golden_path("stop_nonexistent.exitcode") +
                              ": Is a directory (os error 21)\n"),
              std::string::npos)
        << result.out;

    // The space between the two digits makes the number invalid; a parser that stopped after the
    // first digit would accept this file as 0 and let the case pass.
    write_file(golden() / "session_resume_empty.exitcode", "0 0\n");
    result = suite({"--exact", "golden_session_resume_empty"});
    EXPECT_NE(result.out.find(
                  "called `value()` on an error result: invalid digit found in string\n"),
              std::string::npos)
        << result.out;
    // 2147483648 is 2^31, one more than the largest 32-bit signed integer, so every character is a
    // digit and only the range check can refuse it.
    write_file(golden() / "session_resume_empty.exitcode", "2147483648");
    result = suite({"--exact", "golden_session_resume_empty"});
    EXPECT_NE(result.out.find(
                  "called `value()` on an error result: number too large to fit in target type\n"),
              std::string::npos)
        << result.out;
}

TEST_F(GoldenCases, ListEmptyReadsItsGoldenOutputOnlyAfterTheExitCodeMatched) {
    // The golden output stays missing for both runs. With exit code 3 the case must stop at the
    // mismatch and not mention the file; with exit code 0 it gets as far as reading it.
    fs::remove(golden() / "list_empty.stdout");
    fake_tool("exit 3");
    Result result = suite({"--exact", "golden_list_empty"});
    EXPECT_NE(result.out.find("exit code mismatch for list_empty\n  left: 3\n"),
              std::string::npos);
    EXPECT_EQ(result.out.find("Failed to read"), std::string::npos);

    fake_tool("exit 0");
    result = suite({"--exact", "golden_list_empty"});
    EXPECT_NE(result.out.find("Failed to read " + golden_path("list_empty.stdout") +
                              ": No such file or directory (os error 2)\n"),
              std::string::npos)
        << result.out;
}

TEST_F(GoldenCases, AnUnstartableToolFailsDirectRunsOnly) {
    // The override in VASK_BINARY is used for direct runs only, so the cases that start the tool
    // themselves fail while the pipeline case does not notice it. One thread keeps the cases in
    // sequence.
    const Result result = suite({"--test-threads", "1"}, {{"VASK_BINARY", ""}});
    EXPECT_EQ(result.status, 101);
    // Each text names the first run of its case that could not start. For golden_deliver this is
    // the preparatory setup: its exit status is ignored, as a later test shows, but a failure to
    // start it is not.
    const std::pair<const char*, const char*> starts[] = {
        {"golden_cleanup_session_empty", "failed to run vask.sh cleanup-session: "},
        {"golden_deliver", "setup recvr failed: "},
        {"golden_list_empty", "failed to run vask.sh list: "},
        {"golden_session_resume_empty", "failed to run vask.sh session-resume: "},
        {"golden_setup", "failed to run vask.sh setup testid: "},
        {"golden_stop_all", "failed to run vask.sh stop --all: "},
        {"golden_stop_nonexistent", "failed to run vask.sh stop nosuchid: "},
        {"golden_unknown_cmd", "failed to run vask.sh foobar: "},
    };
    for (const auto& [name, start] : starts) {
        EXPECT_NE(result.out.find("test " + std::string(name) + " ... FAILED"), std::string::npos);
        EXPECT_NE(result.out.find(start + std::string("No such file or directory (os error 2")),
                  std::string::npos)
            << name;
    }
    // Only pipeline runs: the tool at the default path still answers.
    EXPECT_NE(result.out.find("test golden_deliver_no_target ... ok"), std::string::npos);
    // Eight failures and the one pipeline case that passed account for all nine.
    EXPECT_NE(result.out.find("8 failed"), std::string::npos);
}

TEST_F(GoldenCases, ThePipelineFailsToStartWithoutBash) {
    // bash is found through PATH, so a search path that leads nowhere stops the pipeline before
    // the tool is reached, and the error is about the shell.
    const Result result =
        suite({"--exact", "golden_deliver_no_target"}, {{"PATH", "/nonexistent"}});
    EXPECT_NE(result.out.find("deliver_no_target failed: No such file or directory (os error 2"),
              std::string::npos)
        << result.out;
}

// A tool that records how it was called, then behaves like the stand-in tool.
std::string logging_tool(const fs::path& log, std::string_view label) {
    return "{ printf '%s|%s|' '" + std::string(label) + "' \"$*\"; " +
           "printf '%s|' \"$HOME\" \"$USERPROFILE\" \"$ZPA_HOME\" \"$VASK\" \"$LIVE\" " +
           "\"$VASK_BINARY\" \"$(cat \"$HOME/.zevidi/settings.json\")\"; echo; } >> '" +
           log.string() + "'\nexec '" + std::string(STAND_IN_TOOL) +
           "' \"$@\"";
}

TEST_F(GoldenCases, VaskBinaryRedirectsDirectRunsAndEveryRunSeesItsHome) {
    const fs::path log = scratch() / "calls";
    // The space in the name makes the test fail if the path is split into words on its way to the
    // run.
    const fs::path other = scratch() / "other vask";
    // Both tools append to the same log under different labels, so its lines give the order of
    // calls across the two. Running one case alone keeps other calls out.
    fake_tool(logging_tool(log, "default"));
    write_script(other, logging_tool(log, "other"));

    const Result result = suite({"--exact", "golden_deliver"}, {{"VASK_BINARY", other.string()}});
    EXPECT_EQ(result.status, 0) << result.out;

    std::vector<std::vector<std::string>> calls;
    for (const std::string& line : lines_with(read_file(log), "|")) {
        std::vector<std::string> fields;
        std::string::size_type start = 0;
        // Each bar closes a field, and the next search starts just after it: `a|b|` gives `a` and
        // `b`, and whatever follows the last bar is dropped.
        for (auto bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
            fields.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        calls.push_back(fields);
    }
    // The loop below indexes three calls and nine fields, so wrong sizes must end the test here
    // and not lead to reads past the end.
    ASSERT_EQ(calls.size(), 3u);
    const std::string default_tool = tool().string();
    const std::string settings = "{\"env\":{\"VASK\":\"" + default_tool + "\",\"LIVE\":\"" +
                                 default_tool + " live\"},\"hooks\":{}}";
    // golden_deliver sets up its listener, delivers to it and stops it. The delivery goes through
    // the pipeline, which uses the default tool even though VASK_BINARY redirects the other two.
    const std::pair<std::string, std::string> expected[] = {
        {"other", "setup recvr"}, {"default", "deliver recvr senderid"}, {"other", "stop recvr"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& call = calls[i];
        ASSERT_EQ(call.size(), 9u);
        EXPECT_EQ(call[0], expected[i].first);
        EXPECT_EQ(call[1], expected[i].second);
        const std::string home = call[2];
        EXPECT_EQ(fs::path(home).parent_path(), fs::path(calls[0][2]).parent_path());
        EXPECT_EQ(home, calls[0][2]) << "all runs of a case share its home";
        EXPECT_EQ(call[3], home);
        EXPECT_EQ(call[4], home + "/.zpa");
        // VASK and LIVE follow the tool that is actually run, so they change between calls, unlike
        // the settings file, which is the same for all three.
        const std::string tool_text = call[0] == "other" ? other.string() : default_tool;
        EXPECT_EQ(call[5], tool_text);
        EXPECT_EQ(call[6], tool_text + " live");
        EXPECT_EQ(call[7], other.string()) << "the child inherits VASK_BINARY";
        EXPECT_EQ(call[8], settings) << "the settings always name the default tool";
    }
}

TEST_F(GoldenCases, DeliverIgnoresItsPreparatoryAndCleanUpOutcomes) {
    const fs::path log = scratch() / "calls";
    const fs::path other = scratch() / "other";
    // Every call to this tool fails with 7 and logs only its first argument, so the log shows
    // which steps of the case were reached.
    write_script(other, "echo \"$1\" >> '" + log.string() +
                            "'; echo 'broken' >&2; exit 7");
    // The case gets past the failed setup, and the mismatch it reports is the delivery's own: left
    // is 1, not the 7 that the setup returned.
    Result result = suite({"--exact", "golden_deliver"}, {{"VASK_BINARY", other.string()}});
    // The preparatory run set nothing up, so the default tool finds no listener.
    EXPECT_NE(result.out.find("exit code mismatch for deliver\n  left: 1\n right: 0"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(read_file(log), "setup\n") << "no clean-up run after a failed check";

    // A clean-up run that cannot start does not fail the case.
    fake_tool("if [ \"$1\" = deliver ]; then cat >/dev/null; echo SENT:recvr >&2; fi; exit 0");
    const fs::path gone = scratch() / "gone";
    // For `stop` the script deletes itself and ends in a failed exec, after which a
    // non-interactive bash exits with a non-zero status and does not reach `exit 0`. `setup` still
    // succeeds, so only the last step of the case goes wrong.
    write_script(gone, "if [ \"$1\" = stop ]; then rm -- \"$0\"; exec /nonexistent; fi; exit 0");
    result = suite({"--exact", "golden_deliver"}, {{"VASK_BINARY", gone.string()}});
    EXPECT_EQ(result.status, 0) << result.out;
}

TEST_F(GoldenCases, DirectRunsReadEndOfInputAndCaptureLargeOutputs) {
    // cat returns only at the end of input, so a direct run that left standard input open would
    // hang here. Each stream then gets 3,000,000 bytes, far more than a pipe holds by default on
    // Linux. The tool fills standard output first and standard error next, so a reader that waited
    // for the end of one stream before reading the other would block the tool for good.
    fake_tool("cat; head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2; exit 0");
    const Result result = suite({"--exact", "golden_stop_all"});
    EXPECT_EQ(result.status, 0) << result.out;
}

TEST_F(GoldenCases, PipelineRunsTheDefaultToolThroughBash) {
    const fs::path log = scratch() / "pipeline";
    // The script fulfils what golden_deliver_no_target checks, exit code 1 and the NO_PERCH
    // marker, so the case passes and the log alone decides the test. $0 records the path by which
    // the tool was started.
    fake_tool("echo \"$0 $*\" >> '" + log.string() + "'; cat >/dev/null; echo NO_PERCH:nosuchid >&2; exit 1");
    const Result result = suite({"--exact", "golden_deliver_no_target"});
    EXPECT_EQ(result.status, 0) << result.out;
    // The exact comparison shows a single call, through the default path, with both names passed
    // as arguments and the message left to standard input.
    EXPECT_EQ(read_file(log), tool().string() + " deliver nosuchid fromid\n");
}

}  // namespace
}  // namespace e2e
