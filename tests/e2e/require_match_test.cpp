// GOLDEN_REQUIRE_MATCH: a filtered run that selects no case fails instead of passing empty.

#include "tests/e2e/e2e_support.hpp"

namespace e2e {
namespace {

// Starts the suite through `env` with a controlled GOLDEN_REQUIRE_MATCH and checks status,
// standard output and standard error. The tests cover filters that select nothing with the switch
// on, the same selection with it unset, empty or off, the runs and listings that it lets through,
// and a value that it does not know.
class RequireMatch : public FixtureSuite {
protected:
    // The suite with GOLDEN_REQUIRE_MATCH taken out of the inherited environment, so that only
    // `environment` sets it.
    Result suite_with(const std::vector<std::string>& arguments, const Environment& environment) {
        // `env` reads its own options first, then the assignments, then the command, so this order
        // must stay. What follows the suite's path belongs to the suite, even words that start
        // with a dash.
        std::vector<std::string> line = {"-u", "GOLDEN_REQUIRE_MATCH"};
        for (const auto& [name, value] : with_root({{"TMPDIR", homes().string()}})) {
            line.push_back(name + "=" + value);
        }
        // These come after the fixture's variables, so a name given in both takes the test's
        // value.
        for (const auto& [name, value] : environment) line.push_back(name + "=" + value);
        line.push_back(SUITE_PATH);
        line.insert(line.end(), arguments.begin(), arguments.end());
        return run("env", std::move(line));
    }
};

// The D stands for the run time, so this matches only output that went through `normalised`.
const std::string nothing_run =
    "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered "
    "out; finished in D\n\n";

struct Refused {
    std::vector<std::string> arguments;
    Environment environment;
    // Without the leading `error: ` and the final line feed, which the test adds.
    std::string error;
};

TEST_F(RequireMatch, AFilteredRunThatSelectsNothingFailsBeforeAnyReport) {
    const fs::path log = scratch() / "log";
    // The switch is spelled differently in each entry, `On` with a capital among them. The last
    // entry has no arguments: its filter comes from TESTBRIDGE_TEST_ONLY alone.
    const Refused refusals[] = {
        {{"golden_delivr"}, {{"GOLDEN_REQUIRE_MATCH", "1"}},
         "no case matches the filter `golden_delivr`"},
        // Each filter as given, the one that is not UTF-8 decoded; no report, no log file.
        {{"--logfile", log.string(), "-q", "setpu", "golden_\xff"}, {{"GOLDEN_REQUIRE_MATCH", "On"}},
         "no case matches the filters `setpu`, `golden_\xef\xbf\xbd`"},
        {{"--exact", "deliver", "--test-threads", "4"}, {{"GOLDEN_REQUIRE_MATCH", "yes"}},
         "no case matches the filter `deliver`"},
        {{}, {{"GOLDEN_REQUIRE_MATCH", "true"}, {"TESTBRIDGE_TEST_ONLY", "golden_nothing"}},
         "no case matches the filter `golden_nothing`"},
    };
    for (const Refused& refused : refusals) {
        SCOPED_TRACE(refused.error);
        const Result result = suite_with(refused.arguments, refused.environment);
        EXPECT_EQ(result.status, 101);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: " + refused.error + "\n");
    }
    // Checked after the loop, since the second entry names this file: the refusal has to come
    // before the log is created.
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(RequireMatch, WithoutTheSwitchAnEmptySelectionPassesAsBefore) {
    for (const Environment& environment :
         {Environment{}, Environment{{"GOLDEN_REQUIRE_MATCH", ""}},
          Environment{{"GOLDEN_REQUIRE_MATCH", "off"}}}) {
        // `front()` needs an element, so the empty environment is handled first.
        SCOPED_TRACE(environment.empty() ? "unset" : environment.front().second);
        const Result result = suite_with({"golden_delivr"}, environment);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(normalised(result.out), nothing_run);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(RequireMatch, RunsWithAMatchListingsAndSkipFiltersAloneAreNotRefused) {
    const Environment required = {{"GOLDEN_REQUIRE_MATCH", "1"}};

    // One filter that matches is enough: the misspelt `golden_delivr` beside it is not reported.
    const Result matched = suite_with({"--exact", "golden_setup", "golden_delivr"}, required);
    EXPECT_EQ(matched.status, 0) << matched.err;
    EXPECT_EQ(lines_with(matched.out, " ... ok"),
              std::vector<std::string>{"test golden_setup ... ok"});

    const Result listed = suite_with({"--list", "golden_delivr"}, required);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "0 tests, 0 benchmarks\n");

    // All 9 cases are filtered out here as well, but by a skip and not by a filter that found
    // nothing.
    const Result skipped = suite_with({"--skip", "golden"}, required);
    EXPECT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(normalised(skipped.out), nothing_run);
}

TEST_F(RequireMatch, AValueOutsideTheSwitchWordsIsRefused) {
    // The listing shows that the value is checked even where an empty selection would be accepted.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"golden_setup"}, std::vector<std::string>{"--list"}}) {
        const Result result = suite_with(arguments, {{"GOLDEN_REQUIRE_MATCH", "maybe"}});
        EXPECT_EQ(result.status, 101);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "error: GOLDEN_REQUIRE_MATCH must be 1, true, yes or on, or empty, 0, false, no "
                  "or off (was `maybe`)\n");
    }
}

}  // namespace
}  // namespace e2e
