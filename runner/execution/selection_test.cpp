/*
 * Checks which registry entries a configuration selects, in what order a run starts them, and
 * where the shuffle seed comes from. Two shared registries serve most tests: one of plain entries
 * for name filters and shuffles, and one with ignored, expected-failure and benchmark marks for
 * the settings that look at those. The order tests pass the result of make_selection on to
 * put_in_run_order. The shuffled orders are fixed lists, so a change to the hashed bytes, the hash
 * or the swap steps shows up there.
 */
#include "runner/execution/selection.hpp"

#include <gtest/gtest.h>

#include "runner/capture.hpp"
#include "runner/failure.hpp"

namespace runner {
namespace {

using Names = std::vector<std::string_view>;

constexpr RegistryEntry entry(std::string_view name) {
    RegistryEntry e;
    e.name = name;
    e.kind = EntryKind::integration_test;
    return e;
}

// The shuffled orders expected below depend on the number, spelling and order of these names, so a
// change here means computing them again.
const RegistryEntry suite_registry[] = {
    entry("golden_cleanup_session_empty"), entry("golden_deliver"),
    entry("golden_deliver_no_target"),     entry("golden_list_empty"),
    entry("golden_session_resume_empty"),  entry("golden_setup"),
    entry("golden_stop_all"),              entry("golden_stop_nonexistent"),
    entry("golden_unknown_cmd"),
};

Names names_of(const std::vector<RegistryEntry>& entries) {
    Names names;
    for (const RegistryEntry& e : entries) names.push_back(e.name);
    return names;
}

// One row of the filter test. The expected names stand in registry order, and their number also
// gives the expected filtered-out count.
struct SelectionCase {
    std::vector<std::string> filters;
    std::vector<std::string> skip_filters;
    bool exact;
    IgnoredMode ignored_mode;
    Names expected;
};

TEST(Selection, FiltersByNameAndIgnoredMode) {
    // Selection keeps registry order, so the names of the whole registry are the expectation for
    // rows that drop nothing.
    const Names all = names_of({std::begin(suite_registry), std::end(suite_registry)});
    // A filter may stand anywhere in a name but must agree in letter case, so GOLDEN_SETUP selects
    // nothing. With exact set it must equal the whole name, so deliver, which is only part of two
    // names, selects nothing either. Where a name matches both a filter and a skip filter, the
    // skip filter wins.
    const SelectionCase cases[] = {
        {{}, {}, false, IgnoredMode::normal, all},
        {{""}, {}, false, IgnoredMode::normal, all},
        {{"golden_deliver"}, {}, false, IgnoredMode::normal,
         {"golden_deliver", "golden_deliver_no_target"}},
        {{"golden_deliver"}, {}, true, IgnoredMode::normal, {"golden_deliver"}},
        {{"deliver"}, {}, true, IgnoredMode::normal, {}},
        {{"--list"}, {}, false, IgnoredMode::normal, {}},
        {{"GOLDEN_SETUP"}, {}, false, IgnoredMode::normal, {}},
        {{"stop", "setup"}, {}, false, IgnoredMode::normal,
         {"golden_setup", "golden_stop_all", "golden_stop_nonexistent"}},
        {{}, {"deliver"}, false, IgnoredMode::normal,
         {"golden_cleanup_session_empty", "golden_list_empty", "golden_session_resume_empty",
          "golden_setup", "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"}},
        {{"deliver"}, {"no_target"}, false, IgnoredMode::normal, {"golden_deliver"}},
        {{"setup"}, {"setup"}, false, IgnoredMode::normal, {}},
        {{"_empty"}, {"list", "resume"}, false, IgnoredMode::normal,
         {"golden_cleanup_session_empty"}},
        // The exact rule serves skip filters too.
        {{}, {"deliver"}, true, IgnoredMode::normal, all},
        {{"golden_deliver", "golden_setup"}, {"golden_deliver"}, true, IgnoredMode::normal,
         {"golden_setup"}},
        {{}, {}, false, IgnoredMode::only, {}},
        {{}, {}, false, IgnoredMode::include, all},
    };
    for (const SelectionCase& c : cases) {
        RunConfiguration config;
        config.filters = c.filters;
        config.skip_filters = c.skip_filters;
        config.exact = c.exact;
        config.ignored_mode = c.ignored_mode;
        const Selection selection = make_selection(config, suite_registry);
        EXPECT_EQ(names_of(selection.entries), c.expected)
            << testing::PrintToString(c.filters) << " skip " << testing::PrintToString(c.skip_filters);
        // For the filter golden_deliver without exact, two of the nine entries remain, so seven
        // must be counted as left out.
        EXPECT_EQ(selection.filtered_out, std::size(suite_registry) - c.expected.size());
    }
}

// Starts from a plain entry and sets the marks that make_selection and put_in_run_order look at.
RegistryEntry marked(std::string_view name, bool ignored, FailureExpectation::Mode expectation,
                     bool benchmark = false) {
    RegistryEntry e = entry(name);
    e.ignored = ignored;
    e.failure_expectation.mode = expectation;
    e.benchmark = benchmark;
    return e;
}

// d_ignored_must_fail carries two marks, so it takes part in the checks of the ignored modes and
// of expected failures alike.
const RegistryEntry marked_registry[] = {
    marked("a_ignored", true, FailureExpectation::Mode::none),
    marked("b_must_fail", false, FailureExpectation::Mode::any),
    marked("c_bench", false, FailureExpectation::Mode::none, true),
    marked("d_ignored_must_fail", true, FailureExpectation::Mode::containing),
    marked("e_plain", false, FailureExpectation::Mode::none),
};

// Flags come in entry order, so each can be matched to its case by position.
std::vector<bool> ignored_flags(const Selection& selection) {
    std::vector<bool> flags;
    for (const RegistryEntry& e : selection.entries) flags.push_back(e.ignored);
    return flags;
}

// One configuration goes through the three modes. The normal mode keeps all five entries and their
// flags, include keeps all five but clears the flags, and only keeps the two marked entries and
// clears theirs as well.
TEST(Selection, IgnoredModesSetTheIgnoredFlag) {
    RunConfiguration config;
    Selection normal = make_selection(config, marked_registry);
    EXPECT_EQ(ignored_flags(normal), (std::vector<bool>{true, false, false, true, false}));

    config.ignored_mode = IgnoredMode::include;
    Selection include = make_selection(config, marked_registry);
    EXPECT_EQ(include.entries.size(), 5u);
    EXPECT_EQ(ignored_flags(include), std::vector<bool>(5, false));

    config.ignored_mode = IgnoredMode::only;
    Selection only = make_selection(config, marked_registry);
    EXPECT_EQ(names_of(only.entries), (Names{"a_ignored", "d_ignored_must_fail"}));
    EXPECT_EQ(ignored_flags(only), std::vector<bool>(2, false));
    // The three entries not marked ignored count as filtered out.
    EXPECT_EQ(only.filtered_out, 3u);
}

// The modes any and containing both expect a failure, so b_must_fail and d_ignored_must_fail go.
// a_ignored stays, because the normal mode does not drop ignored cases.
TEST(Selection, ExcludesExpectedFailures) {
    RunConfiguration config;
    config.exclude_expected_failures = true;
    const Selection selection = make_selection(config, marked_registry);
    EXPECT_EQ(names_of(selection.entries), (Names{"a_ignored", "c_bench", "e_plain"}));
    EXPECT_EQ(selection.filtered_out, 2u);
}

// Orders the same selection twice without a seed, so nothing is shuffled. Without the switch
// c_bench keeps its place among the cases; with it, c_bench moves to the benchmarks and the other
// four keep their relative order.
TEST(RunOrder, BenchmarksRunApartOnlyWhenAskedFor) {
    const Selection selection = make_selection(RunConfiguration{}, marked_registry);

    const RunOrder together = put_in_run_order(selection, false, std::nullopt);
    EXPECT_EQ(names_of(together.cases),
              (Names{"a_ignored", "b_must_fail", "c_bench", "d_ignored_must_fail", "e_plain"}));
    EXPECT_TRUE(together.benchmarks.empty());

    const RunOrder apart = put_in_run_order(selection, true, std::nullopt);
    EXPECT_EQ(names_of(apart.cases),
              (Names{"a_ignored", "b_must_fail", "d_ignored_must_fail", "e_plain"}));
    EXPECT_EQ(names_of(apart.benchmarks), (Names{"c_bench"}));
}

// The expected orders were computed once by a separate script that builds the same byte strings
// and uses its own SipHash-1-3 (itself checked against an independent implementation).
TEST(RunOrder, ShufflesBySeed) {
    struct SeedCase {
        std::uint64_t seed;
        Names expected;
    };
    // The seeds include both ends of the 64-bit range, 0 and 2^64 - 1, so a seed cut to fewer bits
    // on its way to the hash would show in the last row.
    const SeedCase cases[] = {
        {0,
         {"golden_session_resume_empty", "golden_stop_nonexistent", "golden_list_empty",
          "golden_setup", "golden_unknown_cmd", "golden_cleanup_session_empty",
          "golden_deliver_no_target", "golden_stop_all", "golden_deliver"}},
        {1,
         {"golden_stop_nonexistent", "golden_deliver", "golden_stop_all", "golden_setup",
          "golden_session_resume_empty", "golden_list_empty", "golden_deliver_no_target",
          "golden_cleanup_session_empty", "golden_unknown_cmd"}},
        {42,
         {"golden_list_empty", "golden_deliver_no_target", "golden_session_resume_empty",
          "golden_stop_nonexistent", "golden_stop_all", "golden_cleanup_session_empty",
          "golden_deliver", "golden_setup", "golden_unknown_cmd"}},
        {18446744073709551615ULL,
         {"golden_cleanup_session_empty", "golden_stop_all", "golden_unknown_cmd",
          "golden_list_empty", "golden_session_resume_empty", "golden_setup",
          "golden_deliver_no_target", "golden_stop_nonexistent", "golden_deliver"}},
    };
    const Selection selection = make_selection(RunConfiguration{}, suite_registry);
    for (const SeedCase& c : cases) {
        EXPECT_EQ(names_of(put_in_run_order(selection, false, c.seed).cases), c.expected)
            << "seed " << c.seed;
        // None of these entries is a benchmark, so the switch must make no difference, and a
        // second call with the same seed must repeat the order.
        EXPECT_EQ(names_of(put_in_run_order(selection, true, c.seed).cases), c.expected)
            << "seed " << c.seed << " again";
    }
}

TEST(RunOrder, ShuffleDependsOnTheSelectionAndLeavesBenchmarksInPlace) {
    // bench stands between b and c, so the shuffle sees just a, b, c only if bench is taken out
    // first. Were it still in the list, both the count and the names that are hashed would differ.
    const RegistryEntry small[] = {entry("a"), entry("b"), marked("bench", false, {}, true),
                                   entry("c")};
    const Selection selection = make_selection(RunConfiguration{}, small);
    const RunOrder order = put_in_run_order(selection, true, 7);
    // Computed by the same separate script for the names a, b, c and seed 7.
    EXPECT_EQ(names_of(order.cases), (Names{"b", "a", "c"}));
    EXPECT_EQ(names_of(order.benchmarks), (Names{"bench"}));

    // The smallest inputs must pass through the shuffle unharmed. With one case the single step
    // takes the state modulo 1 and swaps the case with itself; with none the loop body does not
    // run, so nothing is divided by zero.
    const RegistryEntry single[] = {entry("only")};
    EXPECT_EQ(names_of(put_in_run_order(make_selection(RunConfiguration{}, single), false, 5).cases),
              (Names{"only"}));
    EXPECT_TRUE(put_in_run_order(Selection{}, false, 5).cases.empty());
}

// One configuration is changed step by step: without shuffle there is no seed, with shuffle the
// passed time becomes the seed, and an explicit seed then takes precedence.
TEST(ShuffleSeed, IsGivenDrawnOrAbsent) {
    using namespace std::chrono;
    // The clock may tick more coarsely than a nanosecond, so the value is first cast to the
    // clock's own duration. With microsecond ticks the final 789 would be lost, which is why the
    // expected seed is computed back from now instead of repeating the literal.
    const system_clock::time_point now{duration_cast<system_clock::duration>(
        nanoseconds(1'700'000'000'123'456'789))};

    RunConfiguration config;
    EXPECT_EQ(settle_shuffle_seed(config, now), std::nullopt);

    config.shuffle = true;
    EXPECT_EQ(settle_shuffle_seed(config, now),
              static_cast<std::uint64_t>(duration_cast<nanoseconds>(now.time_since_epoch()).count()));

    config.shuffle_seed = 99;
    EXPECT_EQ(settle_shuffle_seed(config, now), 99u);
    // A given seed never consults the clock.
    EXPECT_EQ(settle_shuffle_seed(config, system_clock::time_point{-seconds(1)}), 99u);
}

// Cast to an unsigned number, one second before the epoch would become a huge but usable seed, so
// the failure has to be raised before the conversion.
TEST(ShuffleSeed, StopsWhenTheClockLiesBefore1970) {
    RunConfiguration config;
    config.shuffle = true;
    std::string captured;
    // captured is declared first, so it outlives the scope built on it.
    CaptureScope scope(captured);
    try {
        settle_shuffle_seed(config, std::chrono::system_clock::time_point{-std::chrono::seconds(1)});
        // Reached only when nothing was thrown; without this line the test would pass in that
        // case.
        ADD_FAILURE() << "no stop";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(),
                  "Failed to get system time: the system clock is set before 1970-01-01 00:00:00 UTC");
    }
}

}  // namespace
}  // namespace runner
