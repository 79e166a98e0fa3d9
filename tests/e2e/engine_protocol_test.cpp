// The variables through which a distributed test engine drives the built suite: the XML report
// file, the premature-exit file, the engine's filter and its private temporary area.

#include <algorithm>
#include <sys/stat.h>

#include "tests/e2e/e2e_support.hpp"

namespace e2e {
namespace {

// Starts the built suite as a child process with an engine's variables set, and judges it by exit
// status, captured output and the files it leaves behind. Where a test must look inside a run, it
// first puts a bash script at the tool's default path; that script inherits the variables and
// writes what it sees to a file in scratch(). Reports, markers and logs belong in scratch() and
// not in homes(), because TearDown fails the test when anything is left in homes().
class EngineProtocol : public FixtureSuite {
protected:
    // Runs `body` in the tool before handing the call to the stand-in tool, so every case passes.
    void tool_that_first(std::string_view body) {
        fake_tool(std::string(body) + "\nexec '" +
                  std::string(STAND_IN_TOOL) + "' \"$@\"");
    }
};

TEST_F(EngineProtocol, XmlOutputFileGetsTheXmlReportWhileTheConsoleStaysPretty) {
    const fs::path report = scratch() / "test.xml";
    fake_tool_for("setup testid", "exit 1");
    const Result run = suite({}, {{"XML_OUTPUT_FILE", report.string()}});
    EXPECT_EQ(run.status, 101);
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // prefix check.
    EXPECT_EQ(run.out.rfind("\nrunning 9 tests\n", 0), 0u) << run.out;
    EXPECT_EQ(lines_with(run.out, "test golden_setup ... FAILED").size(), 1u) << run.out;

    const std::string xml = read_file(report);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>", 0), 0u) << xml;
    EXPECT_TRUE(xml.ends_with("</testsuites>\n")) << xml;
    for (const std::string_view name : all_cases) {
        EXPECT_NE(xml.find("name=\"" + std::string(name) + "\""), std::string::npos) << name;
    }
    EXPECT_NE(xml.find("failures=\"1\" tests=\"9\""), std::string::npos) << xml;

    // Without the variable no further file may appear: scratch() still holds test.xml alone, hence
    // the count of 1.
    const Result unset = suite({"--exact", "golden_stop_all"});
    EXPECT_EQ(unset.status, 0) << unset.out;
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), fs::directory_iterator()), 1)
        << "only the first run's report";
}

TEST_F(EngineProtocol, PrematureExitFileExistsWhileTheRunnerWorksAndGoesWhenItEnds) {
    const fs::path marker = scratch() / "premature-exit";
    const fs::path seen = scratch() / "seen";
    // The tool runs in the middle of the suite's work, so it is the witness that the marker exists
    // then. golden_stop_all calls the tool once, which is why exactly one line is expected in
    // `seen`.
    tool_that_first("[ -e \"$TEST_PREMATURE_EXIT_FILE\" ] && echo present >> '" + seen.string() +
                    "'");
    const Environment engine = {{"TEST_PREMATURE_EXIT_FILE", marker.string()}};
    const Result passed = suite({"--exact", "golden_stop_all"}, engine);
    EXPECT_EQ(passed.status, 0) << passed.out;
    EXPECT_EQ(read_file(seen), "present\n");
    EXPECT_FALSE(fs::exists(marker));

    // The marker reports a premature end, not a red result: a run that fails its case but ends in
    // order must remove it too.
    fake_tool("exit 3");
    const Result failed = suite({"--exact", "golden_stop_all"}, engine);
    EXPECT_EQ(failed.status, 101) << failed.out;
    EXPECT_FALSE(fs::exists(marker));

    // A thread count of 0 is refused before any case runs, and this early way out must not leave a
    // marker either.
    const Result refused = suite({"--test-threads", "0"}, engine);
    EXPECT_EQ(refused.status, 101) << refused.err;
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(EngineProtocol, PrematureExitFileStaysWhenTheProcessIsKilled) {
    const fs::path marker = scratch() / "premature-exit";
    // The killed suite cannot remove the case's home: it goes to the scratch area.
    const fs::path homes = scratch() / "homes";
    fs::create_directory(homes);
    // golden_stop_all starts the tool directly, so the script's parent is the suite itself. In a
    // case that goes through a bash pipeline, $PPID would be that shell instead.
    fake_tool("kill -KILL $PPID");
    const Result killed = suite({"--exact", "golden_stop_all"},
                                {{"TEST_PREMATURE_EXIT_FILE", marker.string()},
                                 {"TEST_TMPDIR", homes.string()}});
    // run() turns a missing exit code into -1, which is how death by a signal shows up here.
    EXPECT_EQ(killed.status, -1) << "not ended by a signal: " << killed.out;
    EXPECT_TRUE(fs::exists(marker));
}

TEST_F(EngineProtocol, PrematureExitFileNeverFollowsTruncatesOrRemovesWhatExistedBefore) {
    const fs::path outside = scratch() / "outside";
    write_file(outside, "the user's data\n");
    // The checks after the loop address these entries by index, so their order must match the
    // set-up lines below.
    const struct Existing {
        const char* description;
        fs::path path;
    } existing[] = {
        {"a file", scratch() / "file"},
        {"a link to an outside file", scratch() / "link"},
        {"a directory", scratch() / "dir"},
        {"a named pipe", scratch() / "fifo"},
    };
    write_file(existing[0].path, "kept\n");
    fs::create_symlink(outside, existing[1].path);
    fs::create_directory(existing[2].path);
    // Opening a named pipe for writing normally blocks until a reader comes, so a suite that
    // opened this path could hang instead of failing.
    ASSERT_EQ(::mkfifo(existing[3].path.c_str(), 0600), 0);
    for (const Existing& item : existing) {
        SCOPED_TRACE(item.description);
        // symlink_status looks at the link itself; status would follow it and report the type of
        // `outside`.
        const auto type = fs::symlink_status(item.path).type();
        // Listing and running are tried separately, since both must leave the path alone and still
        // succeed.
        for (const auto& arguments : {std::vector<std::string>{"--list"},
                                      std::vector<std::string>{"--exact", "golden_stop_all"}}) {
            const Result run =
                suite(arguments, {{"TEST_PREMATURE_EXIT_FILE", item.path.string()}});
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            // Comparing the whole of standard error also proves that the warning comes once and
            // nothing else is printed.
            EXPECT_EQ(run.err, "warning: TEST_PREMATURE_EXIT_FILE names " + item.path.string() +
                                   ", which exists already; it is left as it is\n");
            EXPECT_EQ(fs::symlink_status(item.path).type(), type);
        }
    }
    // The type check in the loop would miss a file that was emptied in place or a link that was
    // pointed elsewhere, so contents and target are compared as well.
    EXPECT_EQ(read_file(existing[0].path), "kept\n");
    EXPECT_EQ(fs::read_symlink(existing[1].path), outside);
    EXPECT_EQ(read_file(outside), "the user's data\n");

    // A file that replaced the runner's own while it worked is not the runner's to remove.
    const fs::path marker = scratch() / "premature-exit";
    // Removing first and writing again creates a different file under the same name, so a check by
    // path alone would take it for the runner's own.
    tool_that_first("rm -f \"$TEST_PREMATURE_EXIT_FILE\"; echo engine > \"$TEST_PREMATURE_EXIT_FILE\"");
    const Result replaced =
        suite({"--exact", "golden_stop_all"}, {{"TEST_PREMATURE_EXIT_FILE", marker.string()}});
    EXPECT_EQ(replaced.status, 0) << replaced.out;
    EXPECT_EQ(read_file(marker), "engine\n");
}

TEST_F(EngineProtocol, EngineFilterSelectsWhenTheCommandLineGivesNone) {
    // Without --exact a filter matches any part of a name: `golden_deliver` selects itself and
    // golden_deliver_no_target, leaving 7 of the 9 filtered out. With --exact it selects one and
    // leaves 8. In the third row the command line's golden_setup replaces the engine's filter;
    // applying both would select nothing.
    const Environment engine = {{"TESTBRIDGE_TEST_ONLY", "golden_deliver"}};
    const struct {
        std::vector<std::string> arguments;
        std::string summary;
    } cases[] = {
        {{}, "2 passed; 0 failed; 0 ignored; 0 measured; 7 filtered out"},
        {{"--exact"}, "1 passed; 0 failed; 0 ignored; 0 measured; 8 filtered out"},
        {{"golden_setup"}, "1 passed; 0 failed; 0 ignored; 0 measured; 8 filtered out"},
    };
    for (const auto& c : cases) {
        const Result run = suite(c.arguments, engine);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(lines_with(run.out, c.summary).size(), 1u) << run.out;
    }
    const Result listed = suite({"--list", "--format", "terse"}, engine);
    EXPECT_EQ(listed.out, "golden_deliver: test\ngolden_deliver_no_target: test\n");

    // A filter that cannot be read would select everything: it is refused instead.
    const Result unreadable = suite({}, {{"TESTBRIDGE_TEST_ONLY", "golden_\xff"}});
    EXPECT_EQ(unreadable.status, 101);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(unreadable.err, "error: TESTBRIDGE_TEST_ONLY is not valid UTF-8\n");
}

// suite() sets TMPDIR as well, so both variables are present and the homes' parent directory tells
// which one won.
TEST_F(EngineProtocol, HomesAreMadeInTheEnginesTemporaryAreaAheadOfTmpdir) {
    const fs::path area = scratch() / "engine-tmp";
    fs::create_directory(area);
    const fs::path homes = scratch() / "homes";
    tool_that_first("echo \"$HOME\" >> '" + homes.string() + "'");
    const Result run = suite({}, {{"TEST_TMPDIR", area.string()}});
    EXPECT_EQ(run.status, 0) << run.out;
    const auto recorded = lines_with(read_file(homes), "/");
    // There are more calls than cases, since golden_deliver alone calls the tool three times; nine
    // is therefore a lower bound.
    EXPECT_GE(recorded.size(), 9u);
    for (const std::string& home : recorded) {
        EXPECT_EQ(fs::path(home).parent_path(), area) << home;
    }
    EXPECT_TRUE(fs::is_empty(area)) << "a home was left behind";
}

}  // namespace
}  // namespace e2e
