/*
 * Checks sharding at three depths: read_shard on fixed environments, make_selection with a shard
 * set in the configuration, and whole runs through invoke with both outputs caught in strings. The
 * last two share one registry of eight entries, and its order decides which names the sharded run
 * and listing expect. The run tests also point the status file into a temporary directory, to show
 * that a bad shard is refused before the file is made and that failing to make it stops the run
 * before anything reaches standard output.
 */
#include "runner/cli/sharding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_dir.hpp"
#include "runner/main/invocation.hpp"
#include "runner/report/output.hpp"
#include "runner/execution/selection.hpp"

namespace runner {
namespace {

using Names = std::vector<std::string_view>;

RegistryEntry entry(std::string_view name) {
    RegistryEntry e;
    e.name = name;
    e.kind = EntryKind::integration_test;
    // A body that does nothing lets the case pass, so the run tests depend on selection alone.
    e.function = [] {};
    return e;
}

// Order matters here, since shards are dealt by position. The filter text "skipped" matches only
// c_skipped and "six" only f_six, which leaves six entries when both apply.
const std::vector<RegistryEntry> registry = {
    entry("a_one"), entry("b_two"), entry("c_skipped"), entry("d_four"), entry("e_five"),
    entry("f_six"), entry("g_seven"), entry("h_eight"),
};

// The result holds views, not copies, so the characters behind the names must outlive it.
Names names_of(const std::vector<RegistryEntry>& entries) {
    Names names;
    for (const RegistryEntry& e : entries) names.push_back(e.name);
    return names;
}

TEST(ReadShard, UnsetVariablesLeaveTheSelectionWhole) {
    const auto shard = read_shard(FixedEnvironment{});
    ASSERT_TRUE(std::holds_alternative<std::optional<Shard>>(shard));
    EXPECT_FALSE(std::get<std::optional<Shard>>(shard).has_value());
}

TEST(ReadShard, AcceptsAnIndexBelowTheTotal) {
    // The leading plus sign is accepted and "+2" reads as 2, the highest index that a total of 3
    // allows.
    const auto shard =
        read_shard(FixedEnvironment{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "+2"}});
    ASSERT_TRUE(std::holds_alternative<std::optional<Shard>>(shard));
    const std::optional<Shard> read = std::get<std::optional<Shard>>(shard);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->index, 2u);
    EXPECT_EQ(read->total, 3u);
}

TEST(ReadShard, RefusesWhatCannotNameAShard) {
    struct Refusal {
        std::optional<std::string> total;
        std::optional<std::string> index;
        std::string message;
    };
    // An empty string is a variable that is set to nothing, and fails as a number; nullopt is one
    // that is not set, and fails as half a pair. The last index is the largest 64-bit unsigned
    // value: it still parses, so the range check refuses it, not the parser.
    const Refusal refusals[] = {
        {"2", std::nullopt, "TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not; set both or neither"},
        {std::nullopt, "0", "TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not; set both or neither"},
        {"0", "0", "TEST_TOTAL_SHARDS must be a number > 0 (was `0`)"},
        {"two", "0",
         "TEST_TOTAL_SHARDS must be a number > 0 (was `two`: invalid digit found in string)"},
        {"", "0",
         "TEST_TOTAL_SHARDS must be a number > 0 (was ``: cannot parse integer from empty string)"},
        {"3", "-1", "TEST_SHARD_INDEX must be a number (was `-1`: invalid digit found in string)"},
        {"3", "3", "TEST_SHARD_INDEX must be less than TEST_TOTAL_SHARDS (was 3 of 3)"},
        {"3", "18446744073709551615",
         "TEST_SHARD_INDEX must be less than TEST_TOTAL_SHARDS (was 18446744073709551615 of 3)"},
    };
    for (const Refusal& refusal : refusals) {
        FixedEnvironment environment;
        // Only the variables that a row gives are put in. The last branch may read the index
        // unchecked because each row sets at least one of the two.
        if (refusal.total && refusal.index) {
            environment = {{"TEST_TOTAL_SHARDS", *refusal.total}, {"TEST_SHARD_INDEX", *refusal.index}};
        } else if (refusal.total) {
            environment = {{"TEST_TOTAL_SHARDS", *refusal.total}};
        } else {
            environment = {{"TEST_SHARD_INDEX", *refusal.index}};
        }
        const auto shard = read_shard(environment);
        // Stops the test at the first row that is wrongly accepted, as the std::get below would
        // throw on it; the message tells which row it was.
        ASSERT_TRUE(std::holds_alternative<CommandLineError>(shard)) << refusal.message;
        EXPECT_EQ(std::get<CommandLineError>(shard).message, refusal.message);
    }
}

// Whatever the filters leave, the shards split it: every entry lands in exactly one shard, each
// shard keeps selection order, and each shard counts the rest as filtered out.
TEST(ShardedSelection, ShardsAreDisjointAndCoverTheSelection) {
    for (const std::vector<std::string>& skip : {std::vector<std::string>{},
                                                 std::vector<std::string>{"skipped", "six"}}) {
        // Made anew for each skip list, because the loop below leaves its last shard set and the
        // whole selection must be taken without one.
        RunConfiguration config;
        config.skip_filters = skip;
        const Names whole = names_of(make_selection(config, registry).entries);

        // A total of 1 must give the whole selection back, and 20 exceeds the eight entries, so
        // the shards past the end must come out empty.
        for (std::uint64_t total : {1u, 2u, 3u, 5u, 20u}) {
            Names covered;
            for (std::uint64_t index = 0; index < total; ++index) {
                config.shard = Shard{index, total};
                const Selection shard = make_selection(config, registry);
                // Entries that went to other shards count like those a filter dropped. Without
                // filters, shard 0 of 3 holds positions 0, 3 and 6, so 3 entries stay and 5 are
                // filtered out.
                EXPECT_EQ(shard.filtered_out, registry.size() - shard.entries.size());
                for (std::size_t i = 0; i < shard.entries.size(); ++i) {
                    // Round-robin: the i-th entry of shard k stood at position k + i * total.
                    EXPECT_EQ(shard.entries[i].name, whole.at(index + i * total))
                        << "shard " << index << " of " << total;
                }
                const Names names = names_of(shard.entries);
                covered.insert(covered.end(), names.begin(), names.end());
            }
            // Shards are gathered one after another, so the names are out of selection order until
            // sorted. Duplicates survive the sort, so an entry in two shards fails the comparison
            // just as a lost one does.
            std::sort(covered.begin(), covered.end());
            Names expected = whole;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(covered, expected) << total << " shards";
        }
    }
}

struct Finished {
    int status;
    std::string out;
    std::string err;
};

Finished run_with(std::vector<std::string> arguments, const Environment& environment) {
    StringSink out;
    StringSink err;
    // The first argument stands for the program's name, so the tests pass only what follows it.
    arguments.insert(arguments.begin(), "suite");
    const int status = invoke(registry, arguments, environment, Streams{out, err});
    return {status, out.text(), err.text()};
}

// When no directory can be made, std::get throws and the test fails there.
platform::TempDir temp_dir() { return std::get<platform::TempDir>(platform::TempDir::create()); }

TEST(ShardedRun, RunsItsShardAndAnnouncesSupport) {
    const platform::TempDir dir = temp_dir();
    const std::filesystem::path status_file = dir.path() / "shard-status";
    const FixedEnvironment environment{{"TEST_TOTAL_SHARDS", "3"},
                                       {"TEST_SHARD_INDEX", "1"},
                                       {"TEST_SHARD_STATUS_FILE", status_file.string()}};

    // Filters apply before sharding: without c_skipped seven entries remain, and shard 1 of 3
    // takes positions 1 and 4, b_two and f_six. The other 6 of the 8 count as filtered out. One
    // thread keeps the report in selection order.
    const Finished run = run_with({"--test-threads", "1", "--skip", "skipped"}, environment);

    EXPECT_EQ(run.status, 0) << run.err;
    // Only the start is compared, since the time that follows differs between runs.
    EXPECT_TRUE(run.out.starts_with("\nrunning 2 tests\n"
                                    "test b_two ... ok\n"
                                    "test f_six ... ok\n"
                                    "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; "
                                    "6 filtered out; finished in "))
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::exists(status_file));

    // With no filter the same shard takes positions 1, 4 and 7 of all eight entries, so e_five
    // replaces f_six.
    const Finished listing = run_with({"--list", "--format", "terse"}, environment);
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out, "b_two: test\ne_five: test\nh_eight: test\n");
}

TEST(ShardedRun, RefusesBadVariablesBeforeWritingAnything) {
    const platform::TempDir dir = temp_dir();
    const std::filesystem::path status_file = dir.path() / "shard-status";
    const FixedEnvironment environment{{"TEST_TOTAL_SHARDS", "2"},
                                       {"TEST_SHARD_INDEX", "2"},
                                       {"TEST_SHARD_STATUS_FILE", status_file.string()}};

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
        const Finished run = run_with(arguments, environment);
        EXPECT_EQ(run.status, failure_status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "error: TEST_SHARD_INDEX must be less than TEST_TOTAL_SHARDS (was 2 of 2)\n");
        // The shard must be read before support is announced, or the file would exist despite the
        // refusal.
        EXPECT_FALSE(std::filesystem::exists(status_file));
    }
}

TEST(ShardedRun, AStatusFileThatCannotBeCreatedStopsTheRun) {
    const platform::TempDir dir = temp_dir();
    // The directory "missing" is never created, so opening a file in it fails. No shard variables
    // are set, which shows that the announcement does not depend on them.
    const std::filesystem::path status_file = dir.path() / "missing" / "shard-status";

    const Finished run = run_with({}, FixedEnvironment{{"TEST_SHARD_STATUS_FILE", status_file.string()}});

    EXPECT_EQ(run.status, failure_status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: failed to create the shard status file " + status_file.string() +
                           ": No such file or directory (os error 2)\n");
}

}  // namespace
}  // namespace runner
