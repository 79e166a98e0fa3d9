// Data cases end to end, in a project root of the test's own: made by update mode, judged whole
// after masking, and failing with a message that names the file when they are malformed.

#include <chrono>
#include <map>

#include "tests/e2e/data_case_support.hpp"

namespace e2e {
namespace {

// Every file below `dir` with its bytes and modification time, by relative path.
std::map<std::string, std::pair<std::string, fs::file_time_type>> files_below(const fs::path& dir) {
    // Keys are relative to the directory and the map is sorted, so two snapshots can be compared
    // with ==. The modification time is included to reveal a file rewritten with the same bytes.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Directories are left out, so a snapshot does not notice an empty one being added.
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(dir).string()] = {
                read_file(entry.path()), fs::last_write_time(entry.path())};
        }
    }
    return files;
}

using DataCase = DataCaseSuite;

TEST_F(DataCase, IsMadeByUpdateModeThenPassesAndAnotherUpdateTouchesNothing) {
    // Two runs: "setup relay" prepares the home, then "list" gives the output that is judged.
    make_case("setup_list", "setup\nrelay\n---\nlist\n");
    const Result listing = suite({"--list"});
    // The data case has to appear between two compiled ones, which shows that both kinds are
    // sorted together and not listed one after the other.
    EXPECT_NE(listing.out.find("golden_setup: test\ngolden_setup_list: test\ngolden_stop_all: test"),
              std::string::npos)
        << "sorted by name among the compiled cases:\n" << listing.out;

    // Without expectations the case fails and does not pass by default. The message includes the
    // exit code the run gave, so the tool is run even when there is nothing to compare with.
    const Result before = run_case("setup_list");
    EXPECT_EQ(before.status, 101);
    EXPECT_NE(before.out.find("exitcode: " + (expected("setup_list") / "exitcode").string() +
                              " is missing (the run gave 0)"),
              std::string::npos)
        << before.out;

    record("setup_list");
    EXPECT_EQ(read_file(expected("setup_list") / "exitcode"), "0\n");
    EXPECT_EQ(read_file(expected("setup_list") / "stdout"), "relay\tonline\n");
    // An empty standard error is expected as such, so later output there counts as a difference.
    EXPECT_EQ(read_file(expected("setup_list") / "stderr"), "");
    EXPECT_EQ(read_file(expected("setup_list") / "home/.zpa/vaskery/relay/ready"), "online\n");
    EXPECT_FALSE(fs::exists(expected("setup_list") / "home/.zevidi"))
        << "the settings file every home starts with is no change";
    // The list of removals is written only when there is something to list, and this case removes
    // no input.
    EXPECT_FALSE(fs::exists(expected("setup_list") / "removed"));

    const auto recorded = files_below(case_dir("setup_list"));
    // run_case is used because record() insists on an "updated" line, while a second update with
    // equal results must print nothing.
    const Result again = run_case("setup_list", {{"GOLDEN_UPDATE", "1"}});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
    // Contents and times must both match, so an update that rewrote identical files would fail
    // here.
    EXPECT_EQ(files_below(case_dir("setup_list")), recorded);
    const Result plain = run_case("setup_list");
    EXPECT_EQ(plain.status, 0) << plain.out;
}

TEST_F(DataCase, EachKindOfDifferenceFailsWithItsLineAndItsDiff) {
    make_case("deliver_hello", "setup\nrelay\n---\ndeliver\nrelay\nme\n");
    write_file(case_dir("deliver_hello") / "stdin", "hello\n");
    record("deliver_hello");
    // The copy is the starting point for every row below, so the recording is needed only once.
    const fs::path recorded = scratch() / "recorded";
    fs::copy(expected("deliver_hello"), recorded, fs::copy_options::recursive);

    // The change is a plain function pointer, so the lambdas cannot capture anything and receive
    // the directory as their argument. The report parts are searched one by one, and their order
    // is not checked.
    struct Row {
        std::string_view what;
        void (*change)(const fs::path& expected);
        std::vector<std::string> report_parts;
    };
    // The rows alter the expectation and leave the tool alone, so in a diff the minus lines hold
    // the altered text and the plus lines what the tool really gave. In the inbox row the tab
    // between "me" and "hello" is expected as the visible symbol U+2409. An added expected file is
    // reported as missing, a deleted one as not expected.
    const Row rows[] = {
        {"changed stderr",
         [](const fs::path& e) { write_file(e / "stderr", "SENT:relay!\n"); },
         {"  stderr differs\n", "--- expected\n+++ actual\n-SENT:relay!\n+SENT:relay\n"}},
        {"changed file",
         [](const fs::path& e) { write_file(e / "home/.zpa/vaskery/relay/inbox", "bye\n"); },
         {"  home/.zpa/vaskery/relay/inbox differs\n", "-bye\n+me\u2409hello\n"}},
        {"extra expected file",
         [](const fs::path& e) { write_file(e / "home/extra.txt", "x\n"); },
         {"  home/extra.txt is missing\n", "home: " + expected("deliver_hello").string() +
                                                "/home\n  missing: extra.txt\n"}},
        {"file not expected",
         [](const fs::path& e) { fs::remove(e / "home/.zpa/vaskery/relay/inbox"); },
         {"  home/.zpa/vaskery/relay/inbox was not expected\n",
          "\n  not expected: .zpa/vaskery/relay/inbox\n"}},
        {"exit code", [](const fs::path& e) { write_file(e / "exitcode", "3\n"); },
         {"  exitcode: expected 3, got 0\n", "\n-3\n+0\n"}},
    };
    for (const Row& row : rows) {
        // The directory is removed before the copy because fs::copy reports an error for files
        // that exist, and because extra.txt from an earlier row would otherwise stay and be
        // reported again.
        fs::remove_all(expected("deliver_hello"));
        fs::copy(recorded, expected("deliver_hello"), fs::copy_options::recursive);
        row.change(expected("deliver_hello"));
        // The switch is on for all rows, so the summary lines and the diffs can be checked in a
        // single run.
        const Result failed = run_case("deliver_hello", {{"GOLDEN_DIFF", "1"}});
        EXPECT_EQ(failed.status, 101) << row.what;
        EXPECT_NE(failed.out.find("golden_deliver_hello differs from " + expected("deliver_hello").string() +
                                  ":\n"),
                  std::string::npos)
            << row.what << "\n" << failed.out;
        for (const std::string& part : row.report_parts) {
            EXPECT_NE(failed.out.find(part), std::string::npos)
                << row.what << ": no `" << part << "` in\n" << failed.out;
        }
    }
}

TEST_F(DataCase, MasksTheHomeTheRootAndRedactionsSoThatVaryingOutputPasses) {
    // The varying values go to standard output, standard error and a file in the home, since
    // masking has to work in all three. $$ is the script's own process number and $PPID that of
    // its parent.
    fake_tool("echo \"home=$HOME tool=$VASK\"\necho \"pid=$$ pid=$PPID\"\n"
              "echo \"left in $HOME/x\" >&2\necho \"$$\" > \"$HOME/pid\"");
    make_case("masked", "anything\n");
    // The first pattern replaces every match in a line: "pid=12 pid=11" becomes "[PID] [PID]". The
    // second covers the file, which holds a bare number on its line.
    write_file(case_dir("masked") / "redactions", "[PID] pid=[0-9]+\n[N] (?m)^[0-9]+$\n");
    record("masked");
    EXPECT_EQ(read_file(expected("masked") / "stdout"),
              "home=[HOME] tool=[ROOT]/target/debug/vask\n[PID] [PID]\n");
    EXPECT_EQ(read_file(expected("masked") / "stderr"), "left in [HOME]/x\n");
    EXPECT_EQ(read_file(expected("masked") / "home/pid"), "[N]\n");
    // The process numbers and the home are new in this run, so it passes only if its results are
    // masked in the same way as the recorded ones.
    const Result plain = run_case("masked");
    EXPECT_EQ(plain.status, 0) << "other pids, another home: " << plain.out;
}

TEST_F(DataCase, PreparingRunsHomeEnvironmentAndStandardInputReachTheTool) {
    // The preparing run leaves a file and exits with 3. The main run then prints that file, its
    // standard input, a variable with its argument, and a file given by the case, so each source
    // has its own place in the output.
    fake_tool("case \"$1\" in\n"
              "  prepare) echo prepared > \"$HOME/state\"; exit 3;;\n"
              "  main) cat \"$HOME/state\"; cat; echo \"$GREETING|$2\"; cat \"$HOME/given\";;\n"
              "esac");
    // Each line is one argument, so "two words" arrives whole as $2 and is not split at the space.
    make_case("steps", "prepare\n---\nmain\ntwo words\n");
    write_file(case_dir("steps") / "stdin", "from stdin\n");
    write_file(case_dir("steps") / "env", "GREETING=hi there\n");
    write_file(case_dir("steps") / "home/given", "seed\n");
    record("steps");
    // The recorded 0 is the main run's exit code. The 3 before it neither fails the case nor is
    // recorded, unlike a preparing run ended by a signal or by the time limit.
    EXPECT_EQ(read_file(expected("steps") / "exitcode"), "0\n") << "a preparing run is not judged";
    EXPECT_EQ(read_file(expected("steps") / "stdout"),
              "prepared\nfrom stdin\nhi there|two words\nseed\n");
    // Only changes to the home are recorded. The given file was read but not altered, so it is
    // left out, while the state file made by the first run is kept.
    EXPECT_FALSE(fs::exists(expected("steps") / "home/given")) << "an input the runs left alone";
    EXPECT_EQ(read_file(expected("steps") / "home/state"), "prepared\n");
}

TEST_F(DataCase, AMalformedCaseFailsAloneWithAMessageNamingItsFile) {
    // The case is made and then stripped of its args, which leaves a directory that is still taken
    // for a case.
    make_case("no_args_here", "");
    fs::remove(case_dir("no_args_here") / "args");
    write_file(case_dir("no_args_here") / "stdin", "");
    make_case("bad_env", "list\n");
    write_file(case_dir("bad_env") / "env", "A=1\nnot an assignment\n");
    make_case("bad_regex", "list\n");
    write_file(case_dir("bad_regex") / "redactions", "[X] (unclosed\n");
    // Here args exists but is a directory, so the failure must carry the system's read error and
    // not say that the file is missing.
    fs::create_directories(case_dir("args_is_dir") / "args");
    // The last two cases have valid contents and fail by name alone: one uses capitals and a
    // hyphen, the other takes the name of a compiled case.
    make_case("Bad-Name", "list\n");
    make_case("setup", "list\n");

    // All malformed cases go through one run, which shows that none of them stops the others or
    // the compiled cases.
    const Result run = suite({"--test-threads", "1"});
    EXPECT_EQ(run.status, 101);
    const std::pair<std::string_view, std::string> expectations[] = {
        {"golden_no_args_here",
         (case_dir("no_args_here") / "args").string() + " is missing: a data case lists its runs there"},
        {"golden_bad_env", (case_dir("bad_env") / "env").string() + ":2: expected NAME=VALUE"},
        {"golden_bad_regex",
         (case_dir("bad_regex") / "redactions").string() + ":1: the pattern does not compile: "},
        {"golden_args_is_dir",
         "Failed to read " + (case_dir("args_is_dir") / "args").string() + ": Is a directory"},
        {"golden_Bad-Name", (case_dir("Bad-Name")).string() + ": a data case's name is lower-case "
                                                              "letters, digits and _ only"},
        {"golden_setup", (case_dir("setup")).string() + ": the compiled case golden_setup has "
                                                        "this name; give the directory another"},
    };
    for (const auto& [name, message] : expectations) {
        EXPECT_NE(block_of(run.out, name).find(message), std::string::npos)
            << name << ": no `" << message << "` in\n" << block_of(run.out, name);
    }
    // Six data cases fail and eight of the nine compiled cases pass. The ninth, golden_setup,
    // shares its name with a data case, and that name counts once, as a failure.
    EXPECT_NE(run.out.find("test result: FAILED. 8 passed; 6 failed;"), std::string::npos)
        << run.out;
}

TEST(DataCaseExamples, TheExampleRootPassesWithTheNineAndItsSevenCases) {
    // std::get throws if the directory could not be created, which ends the test before the suite
    // is started.
    const auto homes = std::get<platform::TempDir>(platform::TempDir::create());
    // This root belongs to the source tree and not to the test, so the suite is started directly.
    // TMPDIR sends the homes to a directory that can be inspected afterwards.
    const Result run = e2e::run(SUITE_PATH, {},
                                {{"GOLDEN_PROJECT_ROOT", SOURCE_DIR "/examples/data_cases"},
                                 {"TMPDIR", homes.path().string()}});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Sixteen is the nine compiled cases and the seven of the example root, so adding an example
    // case means changing this number.
    EXPECT_NE(run.out.find("test result: ok. 16 passed; 0 failed;"), std::string::npos) << run.out;
    for (const std::string_view name : all_cases) {
        EXPECT_NE(run.out.find("test " + std::string(name) + " ... ok\n"), std::string::npos);
    }
    // Checked while the temporary directory still exists: an empty one shows that the suite
    // removed each home it made there.
    EXPECT_TRUE(fs::is_empty(homes.path()));
}

// The roots whose cases run a real program through the tool variable: each case passes, none is
// ignored (the programs are installed wherever the project's tests run), and no home stays.
TEST(DataCaseExamples, TheRealToolRootsPass) {
    // The program name has two uses below, as the tool to run and, with an underscore, as the
    // filter. The summary includes "0 ignored" so that a case skipped for an unmet requirement
    // fails the test.
    const struct {
        const char* root;
        const char* program;
        const char* summary;
    } roots[] = {
        {"/examples/jq_cases", "jq", "test result: ok. 7 passed; 0 failed; 0 ignored;"},
        {"/examples/ninja_cases", "ninja", "test result: ok. 2 passed; 0 failed; 0 ignored;"},
    };
    for (const auto& [root, program, summary] : roots) {
        SCOPED_TRACE(root);
        // Each root gets a fresh directory, so homes left behind are charged to the root that left
        // them.
        const auto homes = std::get<platform::TempDir>(platform::TempDir::create());
        // The filter, "jq_" for instance, leaves the compiled cases out. Their expectations belong
        // to another tool, and the summaries count only the root's own cases.
        const Result run = e2e::run(SUITE_PATH, {std::string(program) + "_"},
                                    {{"GOLDEN_PROJECT_ROOT", std::string(SOURCE_DIR) + root},
                                     {"VASK_BINARY", program},
                                     {"TMPDIR", homes.path().string()}});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(summary), std::string::npos) << run.out;
        EXPECT_TRUE(fs::is_empty(homes.path()));
    }
}

}  // namespace
}  // namespace e2e
