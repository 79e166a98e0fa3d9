// From a red case to its cause: the home kept for a look, the runs as lines a shell repeats, and
// what kept a tool from starting, each only under the variable that asks for it.

#include "tests/e2e/e2e_support.hpp"

namespace e2e {
namespace {

using FailureHelp = FixtureSuite;

// The text after `prefix` on the first line of `text` that starts with it.
std::string after(const std::string& text, std::string_view prefix) {
    // lines_with also returns lines that hold the prefix further in, so the start is checked
    // again. The result is empty both when no line fits and when nothing follows the prefix.
    for (const std::string& line : lines_with(text, prefix)) {
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    return {};
}

// Directory order is unspecified, so comparing the result with a list is reliable only for at most
// one entry.
std::vector<fs::path> entries_of(const fs::path& dir) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path());
    return entries;
}

TEST_F(FailureHelp, KeepHomeKeepsOnlyTheFailingCasesHomeAndNamesIt) {
    // The file is written into the home before the failing exit, so finding it later proves that
    // the directory kept is the one the tool used.
    fake_tool_for("setup testid", "echo kept > \"$HOME/left_by_tool\"; exit 3");
    const Result plain = suite({});
    EXPECT_EQ(plain.status, 101);
    EXPECT_EQ(plain.out.find("note: the home was kept"), std::string::npos);
    // Besides showing that a failing case's home is normally removed, this makes sure that
    // whatever the next run leaves is its own.
    EXPECT_TRUE(fs::is_empty(homes()));

    const Result kept = suite({}, {{"GOLDEN_KEEP_HOME", "1"}});
    EXPECT_EQ(kept.status, 101);
    // If the note is missing, `home` becomes an empty path and the comparison with the directory's
    // entries fails.
    const fs::path home = after(block_of(kept.out, "golden_setup"), "note: the home was kept: ");
    EXPECT_EQ(entries_of(homes()), std::vector<fs::path>{home}) << "passing cases' homes go";
    EXPECT_EQ(read_file(home / "left_by_tool"), "kept\n");
    // TearDown expects homes() to be empty, so the home kept on purpose has to be removed by the
    // test.
    fs::remove_all(home);
}

TEST_F(FailureHelp, EachRunIsALineThatAShellRepeats) {
    // Each exit code tells that the environment, or the piped input, came through.
    fake_tool("case \"$*\" in\n"
              "  'setup testid') [ -n \"$ZPA_HOME\" ] && exit 3; exit 9;;\n"
              "  'deliver nosuchid fromid') read -r message; [ \"$message\" = msg ] && exit 5;;\n"
              "esac\n"
              "exit 9");
    // Both cases turn red because 3 and 5 differ from their golden exit codes, 0 and 1.
    const Result result = suite({"--exact", "golden_setup", "golden_deliver_no_target"},
                                {{"GOLDEN_DIFF", "1"}});
    EXPECT_EQ(result.status, 101);
    const std::pair<std::string_view, int> cases[] = {{"golden_setup", 3},
                                                      {"golden_deliver_no_target", 5}};
    for (const auto& [name, code] : cases) {
        const std::string line = after(block_of(result.out, name), "ran: ");
        ASSERT_FALSE(line.empty()) << block_of(result.out, name);
        // The printed line runs in a plain shell without any variables passed by the test, so it
        // must carry all it needs. For golden_setup the script answers 3 if ZPA_HOME is set and 9
        // if not; for golden_deliver_no_target it answers 5 only if `msg` arrives on standard
        // input.
        EXPECT_EQ(run("sh", {"-c", line}).status, code) << line;
    }
    const Result plain = suite({"--exact", "golden_setup"});
    EXPECT_EQ(plain.out.find("ran: "), std::string::npos);
}

TEST_F(FailureHelp, AToolThatCannotStartIsDescribedByWhatStandsAtItsPath) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"missing", "it does not exist (No such file or directory (os error 2))"},
        {"not executable", "it exists but is not executable"},
        {"directory", "it is a directory"},
    };
    for (const auto& [what, state] : cases) {
        fs::remove_all(tool());
        // write_file, unlike write_script, leaves the file without execute permission.
        if (what == "not executable") write_file(tool(), "#!/bin/sh\n");
        if (what == "directory") fs::create_directories(tool());
        const Result result = suite({"--exact", "golden_stop_all"}, {{"GOLDEN_DIFF", "1"}});
        EXPECT_NE(result.out.find("note: " + tool().string() + " could not start: " + state + "\n"),
                  std::string::npos)
            << what << "\n" << result.out;
        const Result plain = suite({"--exact", "golden_stop_all"});
        EXPECT_EQ(plain.out.find("could not start"), std::string::npos) << what;
    }
}

TEST_F(FailureHelp, DiffsAreColouredWhereTheReportIsAndPlainElsewhere) {
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no `script` to give the suite a terminal";
    fake_tool_for("list", "echo new");
    const std::string coloured = "\x1b[32m+new\x1b[0m";
    // On a terminal of its own, as a developer runs it.
    const auto on_terminal = [&](Environment environment) {
        environment.emplace_back("GOLDEN_DIFF", "1");
        // This run bypasses suite(), so the line sets TMPDIR itself and with_root supplies the
        // project root; both reach the suite through timeout and script. The time limit keeps a
        // stuck terminal session from hanging the test.
        const std::string line = "TMPDIR='" + homes().string() + "' '" SUITE_PATH +
                                 std::string("' --exact golden_list_empty");
        return run("timeout", {"30", "script", "-qec", line, "/dev/null"},
                   with_root(std::move(environment)));
    };
    const Result terminal = on_terminal({});
    EXPECT_NE(terminal.out.find(coloured), std::string::npos) << terminal.out;
    const Result no_colour = on_terminal({{"NO_COLOR", "1"}});
    EXPECT_EQ(no_colour.out.find("\x1b["), std::string::npos) << no_colour.out;
    // A terminal normally turns a line feed into carriage return and line feed, so no newline is
    // expected right after `+new` here, unlike in the piped run below.
    EXPECT_NE(no_colour.out.find("\n+new"), std::string::npos) << no_colour.out;

    const Result piped = suite({"--exact", "golden_list_empty"}, {{"GOLDEN_DIFF", "1"}});
    EXPECT_NE(piped.out.find("\n+new\n"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.find("\x1b["), std::string::npos);
    // Output is piped here as well, so only the option can have switched the colours on.
    const Result forced =
        suite({"--exact", "golden_list_empty", "--color", "always"}, {{"GOLDEN_DIFF", "1"}});
    EXPECT_NE(forced.out.find(coloured), std::string::npos) << forced.out;
}

}  // namespace
}  // namespace e2e
