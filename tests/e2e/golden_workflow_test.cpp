// The golden workflow against a project root of the test's own: updating golden files, reading a
// mismatch, stopping a hung tool, and where a home that cannot be made is reported.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <signal.h>
#include <sys/stat.h>

#include "tests/e2e/e2e_support.hpp"

namespace e2e {
namespace {

using GoldenWorkflow = FixtureSuite;

// Every file of the golden directory with its bytes and modification time.
using Snapshot = std::map<std::string, std::pair<std::string, fs::file_time_type>>;

// Keyed by file name alone and not recursive. Because the map compares bytes and times together, a
// single equality check on two snapshots also catches a rewrite that left the content the same.
Snapshot snapshot(const fs::path& dir) {
    Snapshot files;
    for (const auto& file : fs::directory_iterator(dir)) {
        files[file.path().filename().string()] = {read_file(file.path()),
                                                  fs::last_write_time(file.path())};
    }
    return files;
}

// Golden files as this tree ships them: what the stand-in tool answers.
std::string shipped(std::string_view name) {
    // Read from the source tree rather than from golden(), so the comparison still holds after a
    // test has damaged its own golden files.
    return read_file(fs::path(SOURCE_DIR) / "tests/golden/vask" / name);
}

// Sorting takes the order of the reported files out of the comparison. It is the same ordering
// that std::set applies, so the two sequences can be compared directly.
std::vector<std::string> sorted_lines(const std::string& text) {
    auto lines = lines_with(text, "");
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The whole output of the case `name` in a pretty report.
std::string case_output(const std::string& report, std::string_view name) {
    // The line feed belongs to the heading, so a case whose name merely begins with `name` is not
    // matched.
    const std::string heading = "---- " + std::string(name) + " stdout ----\n";
    const auto start = report.find(heading);
    // A case without a heading gives an empty string, in which a later search for an expected text
    // fails.
    if (start == std::string::npos) return {};
    const auto from = start + heading.size();
    // The case ends at the next heading or at the list of failures, whichever is nearer. If
    // neither follows, both searches give npos, and substr cuts the oversized length down to the
    // end of the report. The line feed before the next heading is left out.
    const auto end = std::min(report.find("\n---- ", from), report.find("\nfailures:\n", from));
    return report.substr(from, end - from);
}

// Golden files made old, so that a rewrite shows in their time even within the same second.
void age(const fs::path& dir) {
    for (const auto& file : fs::directory_iterator(dir)) {
        // Each file moves back from its own time, so call this before taking the snapshot that a
        // later one is compared with. Otherwise the ageing itself would look like a change.
        fs::last_write_time(file.path(), fs::last_write_time(file.path()) - std::chrono::hours(1));
    }
}

// Five files are disturbed but four updates are expected: the unusually written exit code still
// reads as 2, so it must survive with its spelling. The runs build on each other: the first
// repairs, the plain one proves the repair, and the last proves that a second update has nothing
// to do.
TEST_F(GoldenWorkflow, UpdateRewritesOnlyWhatIsWrongAndThenThePlainRunPasses) {
    write_file(golden() / "setup.exitcode", "1\n");                // wrong
    write_file(golden() / "stop_all.exitcode", "zero\n");          // unparsable
    write_file(golden() / "unknown_cmd.exitcode", " +2 \r\n");     // right, if unusually written
    write_file(golden() / "list_empty.stdout", "stale\n");         // wrong
    fs::remove(golden() / "deliver.exitcode");                     // missing
    age(golden());
    const Snapshot before = snapshot(golden());

    const Result update = suite({}, {{"GOLDEN_UPDATE", "1"}});
    EXPECT_EQ(update.status, 0) << update.out << update.err;
    // This set serves twice: as the exact content of standard error, and further down as the list
    // of files that were allowed to change.
    const std::set<std::string> expected_lines = {
        "updated " + (golden() / "deliver.exitcode").string(),
        "updated " + (golden() / "list_empty.stdout").string(),
        "updated " + (golden() / "setup.exitcode").string(),
        "updated " + (golden() / "stop_all.exitcode").string(),
        "updated 4 golden files",
    };
    // The line feed in front makes the summary a line of its own and, with ends_with, the last
    // one. The sorted comparison below could not tell where it stood.
    EXPECT_TRUE(update.err.ends_with("\nupdated 4 golden files\n")) << update.err;
    EXPECT_EQ(sorted_lines(update.err),
              std::vector<std::string>(expected_lines.begin(), expected_lines.end()));
    EXPECT_EQ(update.out.find("updated "), std::string::npos) << "not in the report";

    const Snapshot after = snapshot(golden());
    // The removed deliver.exitcode has to be back for the count to reach ten. A stray extra file
    // stops the test here, before the loop looks it up in `before`, where at() would throw.
    ASSERT_EQ(after.size(), 10u) << "no temporary file is left";
    for (const auto& [name, file] : after) {
        SCOPED_TRACE(name);
        if (expected_lines.contains("updated " + (golden() / name).string())) {
            EXPECT_EQ(file.first, shipped(name));
            // deliver.exitcode was missing when `before` was taken, so it has no earlier time to
            // compare.
            if (before.contains(name)) {
                // The old time lies an hour back, so even a rewrite within the clock's resolution
                // gives a different one.
                EXPECT_NE(file.second, before.at(name).second);
            }
        } else {
            // The pair holds bytes and time, so rewriting a right file with identical bytes fails
            // here as well.
            EXPECT_EQ(file, before.at(name)) << "a right file stays as it was";
        }
    }

    const Result plain = suite({});
    EXPECT_EQ(plain.status, 0) << plain.out;
    // Another accepted spelling of the switch. With nothing wrong any more, standard error stays
    // empty, without even a summary of zero files, and the times in the snapshot show that nothing
    // was rewritten.
    const Result again = suite({}, {{"GOLDEN_UPDATE", "true"}});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(snapshot(golden()), after);
}

// Recording a new exit code must not hide the other checks of the same case. The first tool writes
// no marker and fails on that; the second writes the marker, gets past that check, and fails on
// the missing ready file.
TEST_F(GoldenWorkflow, UpdateModeStillFailsMarkerAndFileChecks) {
    const std::pair<const char*, const char*> cases[] = {
        {"exit 3", "setup stderr should contain 'READY:testid', got: \n"},
        {"echo READY:testid >&2; exit 3",
         "assertion failed: home.path().join(\".zpa/vaskery/testid/ready\").exists()\n"},
    };
    for (const auto& [tool, message] : cases) {
        SCOPED_TRACE(tool);
        // The previous round left 3 in this file. Without the reset the second round would find
        // the exit code right, and the expected \"updated\" line would not appear.
        write_file(golden() / "setup.exitcode", "0\n");
        fake_tool_for("setup testid", tool);
        const Result result = suite({"--exact", "golden_setup"}, {{"GOLDEN_UPDATE", "yes"}});
        EXPECT_EQ(result.status, 101);
        // With one file the summary uses the singular, unlike the \"4 golden files\" of the full
        // update.
        EXPECT_EQ(result.err, "updated " + (golden() / "setup.exitcode").string() +
                                  "\nupdated 1 golden file\n");
        // The new code is written although the case as a whole fails with status 101.
        EXPECT_EQ(read_file(golden() / "setup.exitcode"), "3\n");
        EXPECT_NE(result.out.find(message), std::string::npos) << result.out;
    }
}

// The tool's answers are wrong, one golden file is missing and another cannot be parsed, so there
// is plenty that an update would write. The directory must still keep its bytes, times and set of
// files.
TEST_F(GoldenWorkflow, RunsWithoutUpdateNeverWriteTheGoldenDirectory) {
    fake_tool("echo out; echo err >&2; exit 7");
    fs::remove(golden() / "setup.exitcode");
    write_file(golden() / "stop_all.exitcode", "zero\n");
    age(golden());
    const Snapshot before = snapshot(golden());
    // Covers the variable being unset, each kind of \"off\" value including empty and mixed case,
    // and GOLDEN_DIFF alone, which may explain a mismatch but not repair it.
    for (const Environment& environment :
         {Environment{}, Environment{{"GOLDEN_UPDATE", "0"}}, Environment{{"GOLDEN_UPDATE", ""}},
          Environment{{"GOLDEN_UPDATE", "false"}}, Environment{{"GOLDEN_UPDATE", "No"}},
          Environment{{"GOLDEN_UPDATE", "OFF"}}, Environment{{"GOLDEN_DIFF", "1"}}}) {
        SCOPED_TRACE(environment.empty() ? "no variable" : environment[0].second);
        const Result result = suite({}, environment);
        EXPECT_EQ(result.status, 101);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(snapshot(golden()), before);
    }
}

TEST_F(GoldenWorkflow, DiffShowsThePathBothTextsAndTheToolsStandardError) {
    // Against this text the tool prints \"same\", then \"new<tab>line<CR>\", then \"no end\"
    // without a line feed. One line is therefore common, one is removed and two are added.
    write_file(golden() / "list_empty.stdout", "same\nold line\n");
    fake_tool_for("list", "printf 'same\\nnew\\tline\\r\\nno end'; "
                          "printf 'warn \\033[1m\\xff\\n' >&2; exit 0");
    const Result result = suite({"--exact", "golden_list_empty"}, {{"GOLDEN_DIFF", "1"}});
    EXPECT_EQ(result.status, 101);
    // The run comes first, as a line for a shell.
    const std::string with_run = case_output(result.out, "golden_list_empty");
    EXPECT_TRUE(with_run.starts_with("ran: HOME=")) << with_run;
    // The first line carries the path of the home, which differs from run to run, so it is checked
    // by its beginning only and then cut off to let the rest be compared exactly.
    const std::string output = with_run.substr(with_run.find('\n') + 1);
    // Characters that would be invisible or would act on a terminal appear as symbols: tab as
    // U+2409, carriage return as U+240D, escape as U+241B. The byte 0xff, which cannot occur in
    // UTF-8, becomes U+FFFD.
    const std::string shown = "\ngolden file: " + (golden() / "list_empty.stdout").string() +
                              "\n"
                              "--- expected (the golden file)\n"
                              "+++ actual (the tool's standard output)\n"
                              " same\n"
                              "-old line\n"
                              "+new\u2409line\u240D\n"
                              "+no end\n"
                              "\\ no line feed at the end\n"
                              "the tool's standard error:\n"
                              "warn \u241B[1m\uFFFD\n";
    // The specified failure follows unchanged.
    EXPECT_TRUE(output.starts_with(shown + "\nthread 'golden_list_empty' (")) << output;
    // Left is what the tool wrote, as byte values: 115, 97, 109, 101, 10, 110 spell \"same\", a
    // line feed and the first letter of \"new\".
    EXPECT_NE(output.find(":\nassertion `left == right` failed\n"
                          "  left: [115, 97, 109, 101, 10, 110,"),
              std::string::npos)
        << output;

    // An exit code is a single number, so this mismatch shows the golden file and the tool's
    // standard error but no line-by-line diff.
    fake_tool_for("stop --all", "echo 'gave up' >&2; exit 4");
    const Result exit_code = suite({"--exact", "golden_stop_all"}, {{"GOLDEN_DIFF", "On"}});
    const std::string shown_for_exit_code =
        "\ngolden file: " + (golden() / "stop_all.exitcode").string() +
        "\nthe tool's standard error:\ngave up\n\nthread 'golden_stop_all'";
    const std::string stop_output = case_output(exit_code.out, "golden_stop_all");
    EXPECT_TRUE(stop_output.substr(stop_output.find('\n') + 1).starts_with(shown_for_exit_code))
        << exit_code.out;

    // The failing tool is still in place, so each of these runs has a mismatch that could be
    // explained; the missing text is due to the value alone.
    for (const char* off : {"0", "", "false", "no", "OFF"}) {
        const Result plain = suite({"--exact", "golden_stop_all"}, {{"GOLDEN_DIFF", off}});
        EXPECT_EQ(plain.out.find("golden file:"), std::string::npos) << off;
    }
}

// Signal 0 delivers nothing and only asks whether the process exists. An error other than ESRCH,
// such as a lack of permission, means that it does.
bool process_gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    // A dead child not yet reaped by its new parent counts as gone.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself contain spaces or a closing one, so
    // the search runs from the end. In \"123 (sleep) Z\" the last parenthesis is at 10 and the
    // state letter at 12, two further on.
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.substr(close + 2, 1) == "Z";
}

TEST_F(GoldenWorkflow, AHungToolIsStoppedWithItsProcessGroup) {
    const fs::path pids = scratch() / "pids";
    // Direct and pipeline runs hang, each with a child of its own; what they wrote first is kept.
    fake_tool("case \"$*\" in\n"
              "'stop --all'|'deliver nosuchid fromid')\n"
              "  echo \"before the hang\" >&2\n"
              "  sleep 30 & echo $! >> '" + pids.string() + "'\n"
              "  echo $$ >> '" + pids.string() + "'\n"
              "  sleep 30;;\n"
              "esac\n"
              "exec '" + std::string(STAND_IN_TOOL) + "' \"$@\"");
    // The limit of 2 s is well below the 30 s of the sleeps, so the tool cannot end by itself
    // first.
    const Result result = suite({"golden_stop_all", "golden_deliver_no_target", "golden_setup"},
                                {{"GOLDEN_TOOL_TIMEOUT", "2"}, {"GOLDEN_DIFF", "1"}});
    EXPECT_EQ(result.status, 101);
    EXPECT_NE(result.out.find("test golden_setup ... ok"), std::string::npos) << result.out;
    for (const char* name : {"golden_stop_all", "golden_deliver_no_target"}) {
        SCOPED_TRACE(name);
        const std::string block = case_output(result.out, name);
        EXPECT_NE(block.find("note: the tool ran longer than 2 s and was stopped\n"),
                  std::string::npos)
            << block;
        EXPECT_NE(block.find("the tool's standard error:\nbefore the hang\n"), std::string::npos);
        // A tool ended by a signal has no exit code of its own; -1 takes its place in the
        // comparison.
        EXPECT_NE(block.find("  left: -1\n"), std::string::npos);
    }
    const auto started = lines_with(read_file(pids), "");
    // Two hanging cases record two processes each. The count also keeps the loop below from
    // passing over an empty list.
    EXPECT_EQ(started.size(), 4u);
    for (const std::string& pid : started) {
        EXPECT_TRUE(process_gone(std::stoi(pid))) << pid;
    }
}

TEST_F(GoldenWorkflow, AnUnreadableWorkflowVariableIsRefusedBeforeAnythingRuns) {
    const fs::path ran = scratch() / "ran";
    // The only effect of this tool is a file that betrays any start of it.
    fake_tool("touch '" + ran.string() + "'");
    for (const char* variable : {"GOLDEN_UPDATE", "GOLDEN_DIFF"}) {
        for (const char* value : {"2", "maybe", " 1", "y"}) {
            SCOPED_TRACE(std::string(variable) + "=" + value);
            // Listing starts no tool, yet a bad value is refused here too, so a typing error shows
            // up before a real run.
            const Result result = suite({"--list"}, {{variable, value}});
            EXPECT_EQ(result.status, 101);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "error: " + std::string(variable) +
                                      " must be 1, true, yes or on, or empty, 0, false, no or off "
                                      "(was `" + value + "`)\n");
        }
    }
    // Covers empty, zero in two spellings, a negative number, an exponent, a unit, a leading
    // space, a missing leading digit and a number that is too large.
    for (const char* value : {"", "0", "0.000", "-1", "1e3", "2s", " 2", ".5", "9999999999"}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
            SCOPED_TRACE(std::string("value `") + value + "`, " +
                         (arguments.empty() ? "run" : "list"));
            const Result result = suite(arguments, {{"GOLDEN_TOOL_TIMEOUT", value}});
            EXPECT_EQ(result.status, 101);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "error: GOLDEN_TOOL_TIMEOUT must be a positive number of "
                                  "seconds (was `" + std::string(value) + "`)\n");
        }
    }
    // This has to come before the valid run below, which does start the tool and so creates the
    // file.
    EXPECT_FALSE(fs::exists(ran));
    // A fraction of a second is accepted. The tool that only touches a file exits with 0, which is
    // what golden_stop_all expects.
    const Result good = suite({"--exact", "golden_stop_all"}, {{"GOLDEN_TOOL_TIMEOUT", "0.5"}});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
}

// Neither result is a real answer of the tool: a crash yields only the substitute -1, and a
// cut-off output may lack its end. Writing either into a golden file would make later runs pass on
// it.
TEST_F(GoldenWorkflow, UpdateModeNeverRecordsACrashOrAnOutputThatWasCutOff) {
    // The listing is the golden one, but something the tool left holds its output open.
    fake_tool("case \"$*\" in\n"
              "'stop --all') kill -ABRT $$;;\n"
              "list) cat '" + (golden() / "list_empty.stdout").string() + "'; sleep 30 & exit 0;;\n"
              "esac\n"
              "exec '" + std::string(STAND_IN_TOOL) + "' \"$@\"");
    const std::vector<std::string> both = {"--exact", "golden_stop_all", "golden_list_empty"};
    const std::string stop_all = (golden() / "stop_all.exitcode").string();
    // The bytes that arrived equal the golden ones here, so the case fails only because the end of
    // the output was not seen.
    const std::string cut_off = "the tool's standard output was cut off after the grace period, "
                                "so it was not compared with " +
                                (golden() / "list_empty.stdout").string() + "\n";
    const std::string crash = "the tool was ended by signal 6 (SIGABRT)";
    age(golden());
    const Snapshot before = snapshot(golden());

    const Result update = suite(both, {{"GOLDEN_UPDATE", "1"}});
    EXPECT_EQ(update.status, 101);
    EXPECT_EQ(update.err, "") << "nothing is updated";
    // Since the times are part of the snapshot, this also rules out a rewrite with equal content.
    EXPECT_EQ(snapshot(golden()), before);
    EXPECT_NE(case_output(update.out, "golden_stop_all")
                  .find("note: " + stop_all + " was not updated: " + crash + "\n"),
              std::string::npos)
        << update.out;
    // The ordinary mismatch message is kept next to the note: -1 from the tool against 0 in the
    // golden file.
    EXPECT_NE(update.out.find("exit code mismatch for stop_all\n  left: -1\n right: 0\n"),
              std::string::npos);
    EXPECT_NE(case_output(update.out, "golden_list_empty").find(cut_off), std::string::npos)
        << update.out;

    // Without our variables a crash fails as it always did; a cut-off output fails too.
    const Result plain = suite(both);
    EXPECT_EQ(plain.status, 101);
    EXPECT_EQ(case_output(plain.out, "golden_stop_all").find("signal"), std::string::npos)
        << plain.out;
    EXPECT_NE(case_output(plain.out, "golden_list_empty").find(cut_off), std::string::npos)
        << plain.out;
    // The name of the signal appears once the readable diff is asked for, while the plain run
    // above stays silent about it.
    const Result diff = suite({"--exact", "golden_stop_all"}, {{"GOLDEN_DIFF", "1"}});
    EXPECT_NE(case_output(diff.out, "golden_stop_all").find(crash + "\n"), std::string::npos)
        << diff.out;

    // A crash that the golden file expects passes, in update mode too.
    write_file(golden() / "stop_all.exitcode", "-1\n");
    // The tool's -1 equals the golden -1, so update mode finds nothing wrong and has nothing to
    // refuse.
    const Result expected = suite({"--exact", "golden_stop_all"}, {{"GOLDEN_UPDATE", "1"}});
    EXPECT_EQ(expected.status, 0) << expected.out;
    EXPECT_EQ(read_file(golden() / "stop_all.exitcode"), "-1\n");
}

// A replacement that is a new file would get its creator's ownership and a mode shaped by the
// umask. The test therefore sets values that differ from the usual ones and looks for them
// afterwards.
TEST_F(GoldenWorkflow, UpdateKeepsTheModeAndOwnerOfWhatItReplaces) {
    write_file(golden() / "setup.exitcode", "1\n");
    fs::permissions(golden() / "setup.exitcode", fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read);
    // Only the superuser can give a file away.
    const bool superuser = ::geteuid() == 0;
    // Other users still get the mode checked; just the ownership part is left out for them.
    if (superuser) {
        ASSERT_EQ(::chown((golden() / "setup.exitcode").c_str(), 65534, 65534), 0);
    }
    const Result update = suite({"--exact", "golden_setup"}, {{"GOLDEN_UPDATE", "on"}});
    EXPECT_EQ(update.status, 0) << update.out;
    EXPECT_EQ(read_file(golden() / "setup.exitcode"), "0\n");
    struct stat info {};
    ASSERT_EQ(::stat((golden() / "setup.exitcode").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds. 0640 is read and write for the
    // owner plus read for the group, as set above.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (superuser) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
}

// TEST_SRCDIR marks a run inside the sandbox, where an update is refused.
// BUILD_WORKSPACE_DIRECTORY lifts the refusal and also moves the place of writing from the test's
// copy to the workspace.
TEST_F(GoldenWorkflow, UpdateIsRefusedInATestSandboxAndWritesTheWorkspaceUnderBazelRun) {
    const fs::path ran = scratch() / "ran";
    fake_tool("touch '" + ran.string() + "'\nexec '" + std::string(STAND_IN_TOOL) + "' \"$@\"");
    write_file(golden() / "setup.exitcode", "1\n");
    const Result refused = suite({}, {{"GOLDEN_UPDATE", "1"}, {"TEST_SRCDIR", scratch().string()}});
    EXPECT_EQ(refused.status, 101);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(lines_with(refused.err, "").size(), 1u) << refused.err;
    EXPECT_TRUE(refused.err.starts_with("error: GOLDEN_UPDATE cannot update golden files inside "
                                        "the test engine's sandbox"))
        << refused.err;
    EXPECT_NE(refused.err.find("bazel run"), std::string::npos) << refused.err;
    // The refusal comes before the first tool is started, not after a run whose results could not
    // be saved.
    EXPECT_FALSE(fs::exists(ran));

    // `bazel run` names the workspace, whose golden files are the ones to update.
    const fs::path workspace_golden = scratch() / "workspace/tests/golden/vask";
    fs::create_directories(workspace_golden);
    // Copied after setup.exitcode was made wrong, so both directories hold the same error and it
    // is visible afterwards which one was repaired.
    for (const auto& file : fs::directory_iterator(golden())) {
        fs::copy_file(file.path(), workspace_golden / file.path().filename());
    }
    // TEST_SRCDIR stays set on purpose: the workspace variable has to win over it.
    const Result updated = suite({"--exact", "golden_setup"},
                                 {{"GOLDEN_UPDATE", "1"},
                                  {"TEST_SRCDIR", scratch().string()},
                                  {"BUILD_WORKSPACE_DIRECTORY", (scratch() / "workspace").string()}});
    EXPECT_EQ(updated.status, 0) << updated.out << updated.err;
    EXPECT_EQ(updated.err, "updated " + (workspace_golden / "setup.exitcode").string() +
                               "\nupdated 1 golden file\n");
    EXPECT_EQ(read_file(workspace_golden / "setup.exitcode"), "0\n");
    EXPECT_EQ(read_file(golden() / "setup.exitcode"), "1\n") << "the copy is left alone";
}

// Every case needs a home, so one missing parent directory fails all nine. Their messages must
// point to a single source position, and that position must really hold the call that failed.
TEST_F(GoldenWorkflow, AHomeThatCannotBeMadeFailsEveryCaseAtTheSameStepOfSetupHome) {
    const std::string missing = (scratch() / "missing").string();
    const Result result = run(SUITE_PATH, {},
                              with_root({{"TMPDIR", missing}, {"TEST_TMPDIR", missing}}));
    EXPECT_EQ(result.status, 101);
    // The two groups capture line and column. The file name and the error text are fixed parts of
    // the pattern, so a failure of another kind is not counted.
    const std::regex notice("panicked at tests/golden_vask\\.cpp:([0-9]+):([0-9]+):\n"
                            "called `value\\(\\)` on an error result: No such file or directory");
    std::set<std::string> positions;
    int failures = 0;
    for (std::sregex_iterator it(result.out.begin(), result.out.end(), notice), end; it != end;
         ++it, ++failures) {
        positions.insert((*it)[1].str() + ":" + (*it)[2].str());
    }
    EXPECT_EQ(failures, 9) << result.out;
    // Fatal, because the next line dereferences the first element.
    ASSERT_EQ(positions.size(), 1u) << result.out;
    const std::string line_number = positions.begin()->substr(0, positions.begin()->find(':'));
    std::ifstream source(fs::path(SOURCE_DIR) / "tests/golden_vask.cpp");
    std::string line;
    // Line numbers count from 1, so reading as many lines as the number says leaves exactly the
    // reported one in `line`; for 3, the third read is the last.
    for (int i = std::stoi(line_number); i > 0; --i) std::getline(source, line);
    EXPECT_NE(line.find("TempDir::create()"), std::string::npos) << line;
    // The plain report keeps to the bare failure; the note belongs to GOLDEN_DIFF, which the next
    // run sets.
    EXPECT_EQ(result.out.find("note: the home could not be made"), std::string::npos);

    // The readable diff names the place and the variable that chose it.
    const Result explained = run(SUITE_PATH, {"--exact", "golden_setup"},
                                 with_root({{"TMPDIR", missing},
                                            {"TEST_TMPDIR", missing},
                                            {"GOLDEN_DIFF", "1"}}));
    // Both variables name the same directory, so the one mentioned here shows that TEST_TMPDIR
    // takes precedence over TMPDIR.
    EXPECT_NE(explained.out.find("note: the home could not be made in " + missing +
                                 " (named by TEST_TMPDIR): No such file or directory"),
              std::string::npos)
        << explained.out;
}

}  // namespace
}  // namespace e2e
