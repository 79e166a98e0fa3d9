/*
 * Records hand-built results and checks the counters, the lists and what the arrivals lead back
 * to. The first test covers every kind with all outputs kept; the second mixes kept and dropped
 * outputs. Names are given out of alphabetical order, so a list that sorted its items would fail
 * the comparison.
 */
#include "runner/report/run_state.hpp"

#include <gtest/gtest.h>

#include "runner/report/report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using report_test::result_for;
using Names = std::vector<std::string>;

// Reduces a list to its names, so one comparison checks membership, order and length together.
Names names_in(const std::vector<EntryOutput>& list) {
    Names names;
    for (const EntryOutput& item : list) names.emplace_back(item.entry.name);
    return names;
}

TEST(RunStateRecord, CountsEachKindAndKeepsItsListInArrivalOrder) {
    CaseResult noted = result_for("delta", ResultKind::failed_with_message, "printed\n");
    noted.message = "the case did not fail as expected";
    RunState state;
    // Set by hand, since record counts results by kind but leaves total alone.
    state.total = 8;
    for (const CaseResult& result : {
             result_for("zeta", ResultKind::ok, "z out\n"),
             result_for("alpha", ResultKind::ok),
             result_for("gamma", ResultKind::failed, "boom\n"),
             noted,
             result_for("beta", ResultKind::ignored),
             result_for("kappa", ResultKind::benchmark, "measured\n"),
             result_for("slow_case", ResultKind::time_limit_exceeded, "slow\n"),
             result_for("epsilon", ResultKind::time_limit_exceeded),
         }) {
        state.record(result);
    }

    EXPECT_EQ(state.total, 8u);
    EXPECT_EQ(state.passed, 2u);
    // gamma, delta, slow_case and epsilon all count as failed, though the last two are kept in a
    // separate list.
    EXPECT_EQ(state.failed, 4u);
    EXPECT_EQ(state.ignored, 1u);
    EXPECT_EQ(state.measured, 1u);
    EXPECT_EQ(names_in(state.passes), (Names{"zeta", "alpha"}));
    EXPECT_EQ(state.passes[0].output, "z out\n");
    EXPECT_EQ(names_in(state.failures), (Names{"gamma", "delta"}));
    EXPECT_EQ(state.failures[0].output, "boom\n");
    // The message follows the output as a note, with no line feed after it.
    EXPECT_EQ(state.failures[1].output, "printed\nnote: the case did not fail as expected");
    EXPECT_EQ(names_in(state.ignores), (Names{"beta"}));
    EXPECT_EQ(names_in(state.time_failures), (Names{"slow_case", "epsilon"}));
    EXPECT_EQ(state.time_failures[0].output, "slow\n");
    EXPECT_EQ(names_in(state.benchmarks), (Names{"kappa"}));

    // In arrival order, each result's entry, captured output and message are found again.
    Names arrived;
    for (const Arrival& arrival : state.arrivals) arrived.emplace_back(state.entry_of(arrival).name);
    EXPECT_EQ(arrived, (Names{"zeta", "alpha", "gamma", "delta", "beta", "kappa", "slow_case", "epsilon"}));
    // The fourth arrival is delta, second in failures: its place there is 1 while its position in
    // arrivals is 3.
    const Arrival& noted_arrival = state.arrivals[3];
    EXPECT_EQ(noted_arrival.kind, ResultKind::failed_with_message);
    EXPECT_EQ(state.captured_output_of(noted_arrival), "printed\n");
    EXPECT_EQ(state.message_of(noted_arrival), "the case did not fail as expected");
    EXPECT_EQ(state.captured_output_of(state.arrivals[2]), "boom\n");
    EXPECT_EQ(state.message_of(state.arrivals[2]), "");
}

TEST(RunStateRecord, AnOutputThatIsNotKeptGoesButTheResultStillCounts) {
    CaseResult noted = result_for("delta", ResultKind::failed_with_message, "printed\n", 3s);
    noted.message = "the case did not fail as expected";
    RunState state;
    state.record(result_for("gamma", ResultKind::failed, "boom\n"), true);
    // Dropping the output drops the message too, but the entry still fills its slot in failures,
    // so the places of later arrivals stay right.
    state.record(noted, false);
    state.record(result_for("zeta", ResultKind::ok, "z out\n"), false);

    EXPECT_EQ(state.failed, 2u);
    EXPECT_EQ(state.passed, 1u);
    EXPECT_EQ(names_in(state.failures), (Names{"gamma", "delta"}));
    EXPECT_EQ(state.failures[0].output, "boom\n");
    EXPECT_EQ(state.failures[1].output, "");
    EXPECT_EQ(state.passes[0].output, "");
    ASSERT_EQ(state.arrivals.size(), 3u);
    const Arrival& dropped = state.arrivals[1];
    EXPECT_EQ(state.entry_of(dropped).name, "delta");
    EXPECT_EQ(dropped.place, 1u);
    // The duration lives in the arrival and not in the list item, so it outlasts a dropped output.
    EXPECT_EQ(dropped.duration, std::optional(std::chrono::nanoseconds(3s)));
    EXPECT_EQ(state.captured_output_of(dropped), "");
    // Captured size and stored size are both 0 here, which message_of takes as no note.
    EXPECT_EQ(state.message_of(dropped), "");
}

}  // namespace
}  // namespace runner
