// Data cases as the maintainer of a real tool writes them: runs that start in the home and name
// paths relative to it, an environment the suite's own switches do not reach, expectations that
// survive a commit and a fresh clone, and files that say exactly what is wrong with them.

#include "tests/e2e/data_case_support.hpp"

namespace e2e {
namespace {

using DataCaseForRealTools = DataCaseSuite;

// The case runs three times: once to record, once unchanged, and once with an argument that alters
// a single file, so both the recorded form and the judging of relative paths are checked.
TEST_F(DataCaseForRealTools, RunsStartInTheHomeWhereRelativePathsLandAndAreJudged) {
    // The second argument reaches only the file, never standard output, and defaults to "made".
    // That lets the later change of args touch one part of the result and leave the rest equal.
    fake_tool("pwd\necho \"$PWD|$1|$PLACE\"\nmkdir -p out\necho \"${2:-made}\" > out/relative.txt");
    make_case("relative", "[HOME]/given\nmade\n");
    write_file(case_dir("relative") / "env", "PLACE=[ROOT]/x\n");
    record("relative");
    // The first line comes from pwd and the second from the variables and the argument. Both carry
    // placeholders in place of the real directories, so the expectation does not depend on where
    // this test's scratch directory lies.
    EXPECT_EQ(read_file(expected("relative") / "stdout"),
              "[HOME]\n[HOME]|[HOME]/given|[ROOT]/x\n");
    EXPECT_EQ(read_file(expected("relative") / "home/out/relative.txt"), "made\n");
    // The tool's mkdir uses a relative path, so a tool started in the suite's own working
    // directory would leave "out" there.
    EXPECT_FALSE(fs::exists(fs::current_path() / "out")) << "nothing lands where the suite runs";
    EXPECT_EQ(run_case("relative").status, 0);

    // Rewriting args leaves the recorded expectations in place. With "other" as $2 the file holds
    // "other" where "made" was recorded, and the run must name that file.
    make_case("relative", "[HOME]/given\nother\n");
    const Result changed = run_case("relative");
    EXPECT_EQ(changed.status, 101);
    EXPECT_NE(changed.out.find("  home/out/relative.txt differs\n"), std::string::npos)
        << changed.out;
}

TEST_F(DataCaseForRealTools, TheToolSeesNoneOfTheRunnersVariablesAndEnvRemovesOne) {
    // Only the names are printed, because the values hold scratch paths, and they are sorted
    // because env promises no order. A variable shows up here only if its name starts with one of
    // the listed prefixes, so a new switch with another prefix needs adding to the pattern.
    fake_tool("env | cut -d= -f1 | grep -E '^(GOLDEN_|VASK_BINARY|XML_OUTPUT_FILE|TEST_|"
              "TESTBRIDGE_|KEPT|DROPPED|HOME)' | sort");
    make_case("environment", "\n");
    // A bare name removes a variable and NAME=VALUE sets one. The lines take effect in order: HOME
    // is removed and then set again, while DROPPED stays removed.
    write_file(case_dir("environment") / "env", "DROPPED\nHOME\nHOME=[HOME]\n");
    // KEPT is the control: it is set in the same way as the others and must reach the tool, which
    // shows that the environment is filtered and not simply emptied.
    const Environment runner_variables = {
        {"GOLDEN_TOOL_TIMEOUT", "60"},      {"VASK_BINARY", tool().string()},
        {"TEST_SHARD_STATUS_FILE", (scratch() / "shard").string()},
        {"TEST_PREMATURE_EXIT_FILE", (scratch() / "premature").string()},
        {"KEPT", "1"},                      {"DROPPED", "1"}};
    Environment recording = runner_variables;
    recording.emplace_back("GOLDEN_UPDATE", "1");
    // record() passes GOLDEN_UPDATE alone, so the update is run by hand here to have the runner's
    // variables present while recording.
    ASSERT_EQ(run_case("environment", recording).status, 0);
    EXPECT_EQ(read_file(expected("environment") / "stdout"), "HOME\nKEPT\n")
        << "a later line sets a removed variable again";

    Environment explaining = runner_variables;
    explaining.emplace_back("GOLDEN_DIFF", "1");
    // This run is judged against the output recorded without GOLDEN_DIFF. If the switch reached
    // the tool, the GOLDEN_ prefix would match, an extra line would be printed and the case would
    // fail.
    const Result explained = run_case("environment", explaining);
    EXPECT_EQ(explained.status, 0) << "the explaining switch changes nothing the tool sees:\n"
                                   << explained.out;
}

TEST_F(DataCaseForRealTools, ARecordedCaseCommittedAndClonedPassesInTheClone) {
    // Each command leaves something that is hard to carry through a commit: empty directories, a
    // nested repository, bytes that differ in every run, and an input that is gone afterwards.
    fake_tool("mkdir -p empty/inner\n"
              "git init -q repository\n"
              "head -c 16 /dev/urandom > index.bin\n"
              "echo kept > kept.txt\n"
              "rm input.txt");
    make_case("committed", "run\n");
    write_file(case_dir("committed") / "home/input.txt", "to be removed\n");
    // The first pattern drops the nested repository's data at any depth, the second the random
    // file, which could never match a recorded copy.
    write_file(case_dir("committed") / "ignore", "**/.git\nindex.bin\n");
    record("committed");
    // Git stores no empty directories, so a marker file holds the place of each one. Without it
    // the clone would lack the directory and the comparison there would differ.
    EXPECT_EQ(read_file(expected("committed") / "home/empty/inner/.golden-empty"), "");
    EXPECT_EQ(read_file(expected("committed") / "home/repository/.golden-empty"), "")
        << "the nested repository is ignored, its directory is kept";
    EXPECT_FALSE(fs::exists(expected("committed") / "home/index.bin"));
    EXPECT_FALSE(fs::exists(expected("committed") / "home/input.txt"));
    // A removed input leaves no file to compare, so its path relative to the home is listed in a
    // file of its own.
    EXPECT_EQ(read_file(expected("committed") / "removed"), "input.txt\n");

    const fs::path clone = scratch() / "clone";
    // The identity is given on the command line so that the commit works where no git user is
    // configured.
    const std::string git = "git -c user.name=case -c user.email=case@example.invalid ";
    // The steps are joined by &&, so a failure in any of them gives the status checked below. The
    // clone is made last and therefore holds only what was committed.
    const Result committed = run("bash", {"-c", "cd '" + root().string() + "' && git init -q && " +
                                                    git + "add -A && " + git +
                                                    "commit -qm recorded && git clone -q . '" +
                                                    clone.string() + "'"});
    ASSERT_EQ(committed.status, 0) << committed.err;
    Environment in_clone = {{"GOLDEN_PROJECT_ROOT", clone.string()},
                            {"TMPDIR", homes().string()}};
    // The suite is started directly with the clone as its project root, so the expectations it
    // reads are the ones that went through git.
    const Result again =
        run(SUITE_PATH, {"--exact", "golden_committed"}, in_clone);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("test golden_committed ... ok\n"), std::string::npos) << again.out;

    // The removal is judged: a tool that keeps the input fails.
    fake_tool("mkdir -p empty/inner repository; head -c 16 /dev/urandom > index.bin; "
              "echo kept > kept.txt");
    // This script makes the same directories and kept.txt but leaves out the rm, so the surviving
    // input is the one thing that departs from the expectations.
    const Result kept = run_case("committed");
    EXPECT_NE(kept.out.find("  home/input.txt was not removed\n"), std::string::npos) << kept.out;
}

TEST_F(DataCaseForRealTools, ArgumentsMayBeJsonStringsAndAnchorsMatchLines) {
    // A bar after each argument makes the boundaries visible, and $RANDOM gives the version line a
    // varying end that only a redaction can make repeatable.
    fake_tool("printf '%s|' \"$@\"; printf '\\njq-1.%s\\n' \"$RANDOM\"");
    // A line that starts with a quote is read as a JSON string: \n in it becomes a line break, and
    // "---" is passed as an argument where the bare form would separate two runs. The third line
    // has its quotes further in and is taken as it stands.
    make_case("json", "\"two\\nlines\"\n\"---\"\nplain \"quoted\"\n");
    // The version is the third line of the output, so ^ has to match at a line start. If it
    // matched only at the start of the whole text, the random number would stay in the
    // expectation.
    write_file(case_dir("json") / "redactions", "[VERSION] ^jq-.*$\n");
    record("json");
    EXPECT_EQ(read_file(expected("json") / "stdout"), "two\nlines|---|plain \"quoted\"|\n[VERSION]\n");
    EXPECT_EQ(run_case("json").status, 0);
}

TEST_F(DataCaseForRealTools, AnUnmetRequirementIgnoresTheCaseSayingWhatIsMissing) {
    make_case("needs_nothing_missing", "list\n");
    write_file(case_dir("needs_nothing_missing") / "requires", "program bash\nvariable PATH\n");
    make_case("needs_program", "list\n");
    // PATH is met, the other two are not. The message must list both unmet ones in file order,
    // joined by a semicolon, and leave PATH out.
    write_file(case_dir("needs_program") / "requires",
               "program no-such-program-here\nvariable PATH\nvariable NEEDED_TOKEN\n");
    // Without --exact the filter selects both cases. NEEDED_TOKEN is set but empty, which counts
    // as unmet and is reported as "empty".
    const Result run = suite({"--test-threads", "1", "golden_needs"}, {{"NEEDED_TOKEN", ""}});
    EXPECT_NE(run.out.find("test golden_needs_program ... ignored, requires program "
                           "no-such-program-here: not found on PATH; requires variable "
                           "NEEDED_TOKEN: empty\n"),
              std::string::npos)
        << run.out;
    // This case has no recorded expectations, so its verdict is left open. What matters is that it
    // was run and not ignored.
    EXPECT_NE(run.out.find("test golden_needs_nothing_missing ... "), std::string::npos);
    EXPECT_EQ(run.out.find("golden_needs_nothing_missing ... ignored"), std::string::npos);
}

TEST_F(DataCaseForRealTools, EachMalformedLineIsRefusedWithItsFileAndLine) {
    // Each row breaks one rule: a carriage return, a space in a variable name, an absolute
    // pattern, an unknown keyword and an unclosed JSON string.
    const std::pair<std::string_view, std::string_view> files[] = {
        {"args", "list\r\n"},
        {"env", "A=1\nA B\n"},
        {"ignore", "ok\n/absolute\n"},
        {"requires", "program bash\nsomething else\n"},
        {"args", "\"unclosed\n"},
    };
    std::size_t index = 0;
    for (const auto& [file, content] : files) {
        SCOPED_TRACE(std::string(file) + ": " + std::string(content));
        // The number gives each row a directory of its own, since "args" occurs twice and a file
        // left from an earlier row would blur the result.
        const std::string name = "malformed_" + std::to_string(index++);
        make_case(name, "list\n");
        write_file(case_dir(name) / file, content);
        const Result run = run_case(name);
        EXPECT_EQ(run.status, 101);
        const std::size_t line = std::string_view(content).starts_with("\"") ||
                                         std::string_view(content).starts_with("list")
                                     ? 1
                                     : 2;
        EXPECT_NE(run.out.find((case_dir(name) / file).string() + ":" + std::to_string(line) +
                               ": "),
                  std::string::npos)
            << run.out;
    }
}

TEST_F(DataCaseForRealTools, AFailureShowsItsDiffsAndTheSwitchAddsTheRunsAndUnusedRedactions) {
    fake_tool("echo \"${1:-new}\"; echo 'said on stderr' >&2");
    make_case("explained", "old\n");
    write_file(case_dir("explained") / "redactions", "[NEVER] matches-nothing\n");
    record("explained");
    // The new argument changes standard output from "old" to "new" while standard error stays as
    // recorded, so just one part differs.
    make_case("explained", "new\n");

    const Result plain = run_case("explained");
    // Heading, path and diff are searched as one string, which also fixes their order and the
    // blank line between them.
    EXPECT_NE(plain.out.find("---- golden_explained stdout ----\n\nstdout: " +
                             (expected("explained") / "stdout").string() +
                             "\n--- expected\n+++ actual\n-old\n+new\n"),
              std::string::npos)
        << plain.out;
    // Standard error matched its expectation, so without the switch neither it nor the command
    // line may clutter the report.
    EXPECT_EQ(plain.out.find("said on stderr"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("ran: "), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("  stdout differs\nGOLDEN_DIFF=1 also shows the runs"),
              std::string::npos)
        << plain.out;

    const Result explained = run_case("explained", {{"GOLDEN_DIFF", "1"}});
    EXPECT_NE(explained.out.find("-old\n+new\n"), std::string::npos) << explained.out;
    EXPECT_NE(explained.out.find("the tool's standard error:\nsaid on stderr\n"),
              std::string::npos)
        << explained.out;
    // The note gives the file and line of the unused redaction, so that a stale or mistyped
    // pattern can be found.
    EXPECT_NE(explained.out.find("note: " + (case_dir("explained") / "redactions").string() +
                                 ":1: [NEVER] matches-nothing matched nothing\n"),
              std::string::npos)
        << explained.out;
    EXPECT_NE(explained.out.find("ran: cd "), std::string::npos) << explained.out;
}

}  // namespace
}  // namespace e2e
