// Data cases and golden files as an attacker would leave them: links that lead out of a case,
// files that are no files, runs that break before the judged one, entries that are no cases. None
// may write or remove outside the case, hold the suite, or let a broken run become the expectation.

#include <sys/stat.h>

#include "tests/e2e/data_case_support.hpp"

namespace e2e {
namespace {

// Adds a small tree outside the case that a test can create before a run and compare afterwards,
// by content and by number of entries.
class DataCaseTrust : public DataCaseSuite {
protected:

    // A scratch tree that must come through every run untouched.
    void make_precious(const fs::path& top) {
        write_file(top / "README.md", "keep me\n");
        write_file(top / ".git/HEAD", "ref: refs/heads/main\n");
    }
    void expect_precious(const fs::path& top) {
        EXPECT_EQ(read_file(top / "README.md"), "keep me\n");
        EXPECT_EQ(read_file(top / ".git/HEAD"), "ref: refs/heads/main\n");
        // The three entries are README.md, .git and .git/HEAD, as the recursive walk counts
        // directories too. The count catches an added file that the two content checks would miss.
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(top),
                                fs::recursive_directory_iterator()),
                  3)
            << "nothing written into " << top;
    }
};

// The link stands first for the whole expectations directory and then for the home inside a real
// one, because an update writes at both levels.
TEST_F(DataCaseTrust, UpdateNeverFollowsALinkAtExpectedOrAtItsHome) {
    const fs::path outside = scratch() / "outside";
    make_precious(outside);
    for (const char* linked : {"expected", "expected/home"}) {
        SCOPED_TRACE(linked);
        // remove_all deletes a symbolic link itself and not what it points to, so the outside tree
        // survives the reset between the two rounds.
        fs::remove_all(case_dir("linked"));
        write_file(case_dir("linked") / "args", "setup\nrelay\n");
        // For "expected" the parent is the case directory, which exists already. For
        // "expected/home" this creates a real "expected" to hold the link.
        fs::create_directories((case_dir("linked") / linked).parent_path());
        // A relative link, as version control carries it in a contributed case.
        fs::create_symlink(fs::relative(outside, (case_dir("linked") / linked).parent_path()),
                           case_dir("linked") / linked);

        // The refusal must read the same with the variable at 1 and at 0.
        for (const char* update : {"1", "0"}) {
            const Result run = run_case("linked", {{"GOLDEN_UPDATE", update}});
            EXPECT_EQ(run.status, 101) << run.out << run.err;
            EXPECT_NE(run.out.find((case_dir("linked") / linked).string() +
                                   " is a symbolic link: a data case's expectations lie inside its "
                                   "directory, so the link is not followed and nothing was written"),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(run.err.find("updated"), std::string::npos) << run.err;
        }
        // Checked after both runs: the target is unchanged, the args are intact and the link is
        // still a link, not replaced by a directory.
        expect_precious(outside);
        EXPECT_EQ(read_file(case_dir("linked") / "args"), "setup\nrelay\n");
        EXPECT_TRUE(fs::is_symlink(case_dir("linked") / linked));
    }
}

TEST_F(DataCaseTrust, APrepareRunThatBreaksFailsTheCaseAndNothingIsRecorded) {
    // The script can end by a signal, outlast its limit or succeed. The last run of each case
    // succeeds, so any failure comes from the run before it.
    fake_tool("case \"$1\" in\n"
              "  crash) kill -SEGV $$;;\n"
              "  hang) sleep 30;;\n"
              "  *) echo main;;\n"
              "esac");
    // The line "---" separates the runs. Those before the last only prepare the home, and the last
    // one is judged.
    write_file(case_dir("crashes") / "args", "crash\n---\nmain\n");
    write_file(case_dir("hangs") / "args", "hang\n---\nmain\n");
    const std::pair<std::string_view, std::string> rows[] = {
        {"crashes", "run 1 of 2 (vask crash) could not prepare the case: the tool was ended by "
                    "signal 11 (SIGSEGV)"},
        {"hangs", "run 1 of 2 (vask hang) could not prepare the case: the tool ran longer than "
                  "its time limit and was stopped"},
    };
    for (const auto& [name, message] : rows) {
        // Half a second is far below the script's sleep of 30, so the hanging run is stopped early
        // and the test stays quick.
        const Result run = run_case(name, {{"GOLDEN_UPDATE", "1"}, {"GOLDEN_TOOL_TIMEOUT", "0.5"}});
        EXPECT_EQ(run.status, 101) << name;
        EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("note: " + (case_dir(name) / "expected").string() +
                               " was not updated: "),
                  std::string::npos)
            << run.out;
        // Not even an empty directory may remain, since a partial expectation could later be taken
        // for a recorded one. The empty standard error shows that no file was reported as updated.
        EXPECT_FALSE(fs::exists(case_dir(name) / "expected")) << name;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(DataCaseTrust, EntriesThatAreNoCasesFailAloneAndShowEscaped) {
    fs::create_directories(golden() / "cases");
    // One link points to nothing and the next to itself, so neither can be resolved to a
    // directory.
    fs::create_symlink("nowhere", golden() / "cases/dangling");
    fs::create_symlink("looping", golden() / "cases/looping");
    // The name holds the bell character and an escape sequence, bytes that a terminal would act on
    // if they were printed raw.
    fs::create_directories(golden() / "cases/bell\a\x1b[2J");

    const Result listing = suite({"--list"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find("golden_bell\\x07\\x1b[2J: test\n"), std::string::npos)
        << listing.out;
    EXPECT_EQ(listing.out.find('\x1b'), std::string::npos) << "no raw control reaches the console";
    // Nine compiled cases and the three entries made here give twelve. Entries that cannot be used
    // are still listed, so they fail visibly in a run and do not vanish.
    EXPECT_NE(listing.out.find("12 tests, 0 benchmarks"), std::string::npos) << listing.out;

    const Result run = suite({"--test-threads", "1"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_NE(run.out.find("test result: FAILED. 9 passed; 3 failed;"), std::string::npos)
        << run.out;
    // The system's own error for a link that leads back to itself must appear in the block of that
    // case.
    EXPECT_NE(block_of(run.out, "golden_looping").find("could not be read: Too many levels of "
                                                       "symbolic links (os error 40)"),
              std::string::npos)
        << run.out;
}

// Opening a FIFO for reading normally waits for a writer, and none exists here. A suite that
// opened one would hang, so reaching the checks after the run is part of the test.
TEST_F(DataCaseTrust, AFifoWhereAFileShouldBeIsRefusedNeverOpened) {
    write_file(case_dir("fifo_stdout") / "args", "list\n");
    fs::create_directories(case_dir("fifo_stdout") / "expected");
    ASSERT_EQ(::mkfifo((case_dir("fifo_stdout") / "expected/stdout").c_str(), 0600), 0);
    fs::create_directories(case_dir("fifo_args"));
    ASSERT_EQ(::mkfifo((case_dir("fifo_args") / "args").c_str(), 0600), 0);
    // mkfifo fails when the path exists, so the regular golden file has to go first. This covers
    // the compiled cases, the two above cover a data case's expectation and its args.
    fs::remove(golden() / "list_empty.stdout");
    ASSERT_EQ(::mkfifo((golden() / "list_empty.stdout").c_str(), 0600), 0);

    const Result run = suite({"--test-threads", "1"});
    EXPECT_EQ(run.status, 101);
    const std::pair<std::string_view, std::string> rows[] = {
        {"golden_fifo_stdout", "Failed to read " + (case_dir("fifo_stdout") / "expected/stdout").string() +
                                   ": it is a FIFO, not a regular file"},
        {"golden_fifo_args", "Failed to read " + (case_dir("fifo_args") / "args").string() +
                                 ": it is a FIFO, not a regular file"},
        {"golden_list_empty",
         "Failed to read " + golden_path("list_empty.stdout") + ": it is a FIFO, not a regular file"},
    };
    // Each message is looked for in the block of its own test, so that one case's error cannot
    // pass for another's.
    for (const auto& [name, message] : rows) {
        EXPECT_NE(block_of(run.out, name).find(message), std::string::npos)
            << name << ": no `" << message << "` in\n" << run.out;
    }
}

}  // namespace
}  // namespace e2e
