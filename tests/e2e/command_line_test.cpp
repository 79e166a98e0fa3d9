// The suite's command line as a user meets it: help, refusals, stops, selection and run order.

#include <algorithm>

#include "tests/e2e/e2e_support.hpp"

namespace e2e {
namespace {

class CommandLine : public FixtureSuite {
protected:
    // Runs the suite with the bootstrap variable removed from the inherited environment, so that
    // only `environment` can grant the unstable options; `environment` comes last and may replace
    // the test's root too.
    Result suite_without_bootstrap(const std::vector<std::string>& arguments,
                                   const Environment& environment) {
        // The order of the words matters to env: its options come first, then the NAME=value
        // assignments, then the program, and whatever follows the program is passed on as the
        // program's own arguments.
        std::vector<std::string> line = {"-u", "GOLDEN_BOOTSTRAP"};
        Environment variables = with_root({{"TMPDIR", homes().string()}});
        variables.insert(variables.end(), environment.begin(), environment.end());
        for (const auto& [name, value] : variables) line.push_back(name + "=" + value);
        line.push_back(SUITE_PATH);
        line.insert(line.end(), arguments.begin(), arguments.end());
        return run("env", std::move(line));
    }
};

// The names of the "test NAME ... " lines of a serial pretty report, in order.
std::vector<std::string> started_names(const std::string& report) {
    // The name starts after the five characters of "test " and ends before " ... ". In "test
    // golden_setup ... ok" the separator is at 17, so 17 - 5 = 12 characters are kept.
    std::vector<std::string> names;
    for (const std::string& line : lines_with(report, " ... ")) {
        names.push_back(line.substr(5, line.find(" ... ") - 5));
    }
    return names;
}

TEST_F(CommandLine, HelpPrintsTheHelpTextUnderTheProgramNameAsRun) {
    std::string expected = read_file(fs::path(SOURCE_DIR) / "runner/cli/testdata/help.txt");
    const std::string usage = "Usage: golden_vask ";
    // The replacement below cuts by length alone, so the file must really begin with this text;
    // otherwise other words would be lost without notice.
    ASSERT_EQ(expected.rfind(usage, 0), 0u) << "the golden help text names golden_vask";
    expected.replace(0, usage.size(), "Usage: " + std::string(SUITE_PATH) + " ");

    // Help wins over the rest of the line: "--format xml" is refused when it stands alone, as the
    // next test shows, but together with --help it still prints the help and exits with 0.
    const std::vector<std::string> lines[] = {
        {"--help"}, {"-h"}, {"--help", "--format", "xml"}, {"--list", "--ignored", "-h", "x"}};
    for (const auto& arguments : lines) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        const Result result = suite(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.err, "");
    }
}

// The message is held without the "error: " in front and the newline behind, which the test adds
// to each.
struct Refusal {
    std::vector<std::string> arguments;
    Environment environment;
    std::string message;
};

TEST_F(CommandLine, ARefusedLineWritesOneErrorLineAndNothingElse) {
    const auto dir = std::get<platform::TempDir>(platform::TempDir::create());
    const fs::path log = dir.path() / "log";
    const std::string unstable =
        " is only accepted on the development channel with -Z unstable-options";
    // An empty value is enough to count as set: with it, -Zstable is refused for its value,
    // whereas without the variable -Z is refused because of the channel. The --shuffle row shows
    // that the variable alone does not unlock the flag; -Z unstable-options is needed as well.
    const Environment bootstrap = {{"GOLDEN_BOOTSTRAP", ""}};
    const Refusal refusals[] = {
        {{"--format", "xml"}, {},
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"--format", "json"}, {}, "The \"json\" format" + unstable},
        {{"--shuffle"}, bootstrap, "The \"shuffle\" flag" + unstable},
        {{"-Z", "unstable-options", "--format", "json"}, {},
         "the option `Z` is only accepted on the development channel"},
        {{"-Zstable"}, bootstrap, "Unrecognized option to `Z`"},
        {{"--list", "--list"}, {}, "Option 'list' given more than once"},
        {{"-q", "--quiet"}, {}, "Option 'quiet' given more than once"},
        {{"--list=yes"}, {}, "Option 'list' does not take an argument"},
        {{"--test-threads"}, {}, "Argument to option 'test-threads' missing"},
        {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads="}, {},
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
         "string)"},
        {{"--color", "sometimes"}, {},
         "argument for --color must be auto, always, or never (was sometimes)"},
        // The log file is neither warned about nor created before the whole line is accepted.
        {{"--logfile", log.string(), "--bogus=1"}, {}, "Unrecognized option: 'bogus'"},
        {{"--logfile", log.string(), "--include-ignored", "--ignored"}, {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--help"}, {{"GOLDEN_PROJECT_ROOT", ""}},
         "GOLDEN_PROJECT_ROOT is empty; give the project root's path or leave it unset"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.message);
        const Result result = suite_without_bootstrap(refusal.arguments, refusal.environment);
        EXPECT_EQ(result.status, 101);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: " + refusal.message + "\n");
    }
    // Checked once after the loop, since two of the rows name this path. The directory was made
    // for this test, so an existing file could only have come from one of them.
    EXPECT_FALSE(fs::exists(log));
}

// The message is the one line expected between the source location and the backtrace note.
struct Stop {
    std::vector<std::string> arguments;
    Environment environment;
    std::string message;
};

TEST_F(CommandLine, BadEnvironmentValuesStopTheRunnerWithANoticeOfMain) {
    // The values fail in different ways: text that is no number, a zero where a positive number is
    // needed, and a negative seed. In the last row "1,2,3" is split at its first comma only, so
    // the second part is "2,3", and that is what the message quotes.
    const Stop stops[] = {
        {{}, {{"GOLDEN_TEST_THREADS", "abc"}},
         "GOLDEN_TEST_THREADS is `abc`, should be a positive integer."},
        {{"-q"}, {{"GOLDEN_TEST_THREADS", "0"}},
         "GOLDEN_TEST_THREADS is `0`, should be a positive integer."},
        {{"-Z", "unstable-options"}, {{"GOLDEN_BOOTSTRAP", "1"}, {"GOLDEN_TEST_SHUFFLE_SEED", "-1"}},
         "GOLDEN_TEST_SHUFFLE_SEED is `-1`, should be a number."},
        {{"-Z", "unstable-options", "--report-time"},
         {{"GOLDEN_BOOTSTRAP", "1"}, {"GOLDEN_TEST_TIME_INTEGRATION", "1,2,3"}},
         "Duration value in variable GOLDEN_TEST_TIME_INTEGRATION is expected to be a number, but "
         "got 2,3"},
    };
    // The thread number and the source location vary, so they are matched by pattern, and the
    // message is the only capture. The match must cover the whole of standard error, so any extra
    // output before or after the notice fails the test.
    const std::regex notice(
        "\nthread 'main' \\([0-9]+\\) panicked at [^:\n]+:[0-9]+:[0-9]+:\n([^\n]*)\n"
        "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n");
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.message);
        const Result result = suite(stop.arguments, stop.environment);
        EXPECT_EQ(result.status, 101);
        EXPECT_EQ(result.out, "");
        // The match refers to positions in result.err, so it must not be used after result is
        // gone.
        std::smatch match;
        ASSERT_TRUE(std::regex_match(result.err, match, notice)) << result.err;
        EXPECT_EQ(match[1], stop.message);
    }
}

// The same value stops a run in the test above. Here the listing must succeed and still show its
// nine entries.
TEST_F(CommandLine, AListingNeverReadsTheThreadsVariable) {
    const Result result = suite({"--list"}, {{"GOLDEN_TEST_THREADS", "abc"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(lines_with(result.out, ": test").size(), 9u);
}

// The names stand in the order in which they are expected to run, because the test compares whole
// lists.
struct Selection {
    std::vector<std::string> arguments;
    std::vector<std::string> names;
};

TEST_F(CommandLine, FiltersSelectTheCasesThatRun) {
    const std::vector<std::string> every(all_cases.begin(), all_cases.end());
    std::vector<std::string> without_deliver = every;
    std::erase_if(without_deliver,
                  [](const std::string& name) { return name.find("deliver") != std::string::npos; });
    // A filter selects by substring unless --exact is given, so the empty filter selects every
    // case and "--exact deliver" none. After "--" the word --list is a filter too, and no name
    // contains it. In the golden_stop row, --skip takes golden_stop_all away again. No case is
    // marked ignored, so --ignored selects nothing.
    const Selection selections[] = {
        {{"--", "--list"}, {}},
        {{"golden_deliver"}, {"golden_deliver", "golden_deliver_no_target"}},
        {{"--exact", "golden_deliver"}, {"golden_deliver"}},
        {{"--exact", "deliver"}, {}},
        {{"--skip", "deliver"}, without_deliver},
        {{"golden_stop", "--skip", "all"}, {"golden_stop_nonexistent"}},
        {{""}, every},
        {{"--ignored"}, {}},
        {{"--include-ignored"}, every},
    };
    for (const Selection& selection : selections) {
        std::vector<std::string> arguments = selection.arguments;
        // The thread option goes in front because anything placed after the "--" of the first row
        // would be read as a filter. One thread gives the serial report that started_names can
        // read.
        arguments.insert(arguments.begin(), {"--test-threads", "1"});
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Result result = suite(arguments);
        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(started_names(result.out), selection.names);
        const std::size_t count = selection.names.size();
        // Only a count of one takes the singular; zero is written "0 tests".
        const std::string header =
            "\nrunning " + std::to_string(count) + (count == 1 ? " test\n" : " tests\n");
        EXPECT_EQ(result.out.rfind(header, 0), 0u) << result.out;
        // The ". " in front ties the number to the end of "ok", so that 2 could not match the end
        // of 12. With the filter golden_deliver, 2 cases pass and 9 - 2 = 7 are filtered out.
        EXPECT_NE(result.out.find(". " + std::to_string(count) +
                                  " passed; 0 failed; 0 ignored; 0 measured; " +
                                  std::to_string(9 - count) + " filtered out;"),
                  std::string::npos)
            << result.out;
    }
}

TEST_F(CommandLine, AShuffleSeedGivesTheSameOrderAtAnyThreadCount) {
    const Environment bootstrap = {{"GOLDEN_BOOTSTRAP", "1"}};
    const std::vector<std::string> shuffled = {"-Z", "unstable-options", "--shuffle-seed", "7"};
    // One thread makes the order of the printed case lines the order in which the cases ran.
    auto serial = shuffled;
    serial.insert(serial.end(), {"--test-threads", "1"});

    const Result first = suite(serial, bootstrap);
    const Result second = suite(serial, bootstrap);
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out.rfind("\nrunning 9 tests (shuffle seed: 7)\n", 0), 0u) << first.out;
    const std::vector<std::string> order = started_names(first.out);
    EXPECT_EQ(started_names(second.out), order);
    // Sorting a copy and comparing it with all_cases shows that the shuffle neither drops nor
    // repeats a case; order itself stays as it was for the comparisons that follow.
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, std::vector<std::string>(all_cases.begin(), all_cases.end()));
    EXPECT_NE(order, sorted) << "seed 7 moves the cases out of registry order";

    // In the parallel style the case lines follow completion, but the start events keep run order.
    auto parallel = shuffled;
    parallel.insert(parallel.end(), {"--test-threads", "4", "--format", "json"});
    const Result events = suite(parallel, bootstrap);
    EXPECT_EQ(events.status, 0) << events.out;
    std::vector<std::string> parallel_order;
    const std::string start = "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"";
    for (const std::string& line : lines_with(events.out, start)) {
        // The name lies between the fixed start and the three closing characters, a quote, a space
        // and a brace, hence the 3 taken off the length.
        parallel_order.push_back(line.substr(start.size(), line.size() - start.size() - 3));
    }
    EXPECT_EQ(parallel_order, order);
}

}  // namespace
}  // namespace e2e
