/*
 * Runs small synthetic cases through run_selection and list_selection with a report that records
 * the calls it gets, then checks call order, counters, result kinds and captured output. Most
 * tests build a registry, hand it to `run` and read the recording afterwards; tests that must act
 * in the middle of a run hang a hook on the report and call run_selection themselves. Hooks and
 * cases signal each other through the atomics declared here, so a test resets those it depends on
 * before its run. A test whose run ends while cases are still going opens their gate and waits for
 * them, because they would otherwise change the shared counters during a later test.
 */
#include "runner/execution/execution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/thread.hpp"
#include "runner/capture.hpp"
#include "runner/execution/execution_test_support.hpp"
#include "runner/failure.hpp"
#include "runner/report/output.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using execution_test::Call;
using execution_test::entry_of;
using execution_test::fails;
using execution_test::ignored;
using execution_test::Operation;
using execution_test::passes;
using execution_test::prints;
using execution_test::RecordingReport;
using execution_test::sleeps_5ms;
using Names = std::vector<std::string>;

// An empty `part` counts as contained, since find then returns 0.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Polls `done` for up to ten seconds, far beyond what any case here needs.
bool wait_for(const std::function<bool()>& done) {
    // The steady clock keeps the deadline fixed even when the system time is changed during the
    // wait.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        // The condition is tested before the deadline, so one that has come true is reported as
        // true however late it is. Giving up returns false instead of failing, which lets a stuck
        // test go on to its own checks and not hang.
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// ---- synthetic cases ----


std::atomic<std::uint64_t> raising_thread_id{0};
// Written by the thread of the case and read by the test once the run has handed back the result.
int raise_line = 0;
void prints_then_fails() {
    print_out("before\n");
    // The thread id and the line are noted before the failure is raised, because control does not
    // come back here afterwards. The capture test builds the expected notice from both.
    raising_thread_id = platform::current_thread_id();
    // The + 1 points at the fail call directly below. Keep the two lines adjacent: a line put
    // between them makes the expected position in the notice wrong.
    raise_line = __LINE__ + 1;
    fail("after printing");
}

// Raises something other than the runner's own Failure, to show that a foreign exception is judged
// as a failed case too.
void throws_exception() { throw std::runtime_error("plain exception"); }

// Shows whether a case function was entered at all: tests of ignored, listed or never started
// cases expect it to stay 0.
std::atomic<int> counted_calls{0};
void counts_calls() { ++counted_calls; }

// Cases that track how many of them run at once.
std::atomic<int> running_now{0};
// The highest value running_now has reached since the test reset both.
std::atomic<int> most_running{0};
// Counts itself in, raises the high-water mark if needed, stays a while so that neighbours can
// overlap with it, and counts itself out.
void overlaps() {
    const int now = ++running_now;
    int seen = most_running;
    // A failed exchange reloads `seen`, so the loop ends once this thread has stored its value or
    // another has stored one at least as high. With now = 3 and seen = 1, if another thread stores
    // 2 first, the exchange fails, seen becomes 2, and the retry stores 3.
    while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(20ms);
    --running_now;
}

// A gate that the test (or a report hook) opens; cases behind it wait at most ten seconds.
std::atomic<bool> gate_open{false};
// Counts the cases that have got past the gate, so a test can tell how many abandoned cases are
// done.
std::atomic<int> gate_passed{0};
void waits_for_gate() {
    wait_for([] { return gate_open.load(); });
    // Counted last, and also when the wait ran out, so a test that sees the expected number knows
    // that these cases have no more shared state to touch.
    ++gate_passed;
}

RunConfiguration default_config() { return RunConfiguration{}; }

// What run_selection returned together with the whole recording, so that a test can look at both
// after the run.
struct RunOutcome {
    bool passed;
    RecordingReport report;
};

RunOutcome run(const std::vector<RegistryEntry>& registry, std::uint64_t threads,
               const RunConfiguration& config = default_config(),
               const ExecutionClock& clock = {}) {
    // The report is filled in place while the run goes on; `passed` stays false until
    // run_selection returns, and an exception from it leaves no outcome at all.
    RunOutcome outcome{false, {}};
    outcome.passed = run_selection(config, registry, outcome.report, threads, clock);
    return outcome;
}

// Keeps the order of the list, which the callers rely on: the lists of a parallel run are expected
// in completion order, not in run order.
std::vector<std::string> names_in(const std::vector<EntryOutput>& list) {
    std::vector<std::string> names;
    for (const EntryOutput& item : list) names.emplace_back(item.entry.name);
    return names;
}

// ---- serial and parallel running ----

TEST(ExecutionSerial, AlternatesStartAndResultInRunOrderAndCounts) {
    counted_calls = 0;
    const std::vector<RegistryEntry> registry = {
        entry_of("a_passes", passes), entry_of("b_fails", fails),
        ignored(entry_of("c_ignored", counts_calls)), entry_of("d_prints", prints)};

    const RunOutcome outcome = run(registry, 1);

    EXPECT_FALSE(outcome.passed);
    // The ignored case is the one that counts calls, so 0 shows that it was reported without its
    // function being entered.
    EXPECT_EQ(counted_calls, 0);
    const RecordingReport& report = outcome.report;
    ASSERT_EQ(report.calls.front().operation, Operation::run_start);
    // The announced count covers the whole selection, the ignored case included.
    EXPECT_EQ(report.calls.front().count, 4u);
    EXPECT_EQ(report.calls.front().seed, std::nullopt);
    EXPECT_EQ(report.calls.back().operation, Operation::run_finish);
    EXPECT_EQ(report.case_sequence(),
              (Names{"start a_passes", "result a_passes", "start b_fails", "result b_fails",
                     "start c_ignored", "result c_ignored", "start d_prints", "result d_prints"}));

    // The counters a report sees do not yet include the result it is given.
    const std::vector<Call> results = report.of(Operation::case_result);
    // One row per result, as passed, failed, ignored. The last row is {1, 1, 1} although d_prints
    // passes as well: its own pass appears only in the final state, where passed is 2.
    const std::vector<std::vector<std::uint64_t>> seen = {
        {results[0].passed, results[0].failed, results[0].ignored},
        {results[1].passed, results[1].failed, results[1].ignored},
        {results[2].passed, results[2].failed, results[2].ignored},
        {results[3].passed, results[3].failed, results[3].ignored}};
    EXPECT_EQ(seen, (std::vector<std::vector<std::uint64_t>>{
                        {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}));
    EXPECT_EQ(results[0].kind, ResultKind::ok);
    EXPECT_EQ(results[1].kind, ResultKind::failed);
    EXPECT_EQ(results[2].kind, ResultKind::ignored);
    EXPECT_EQ(results[2].output, "");
    EXPECT_EQ(results[3].kind, ResultKind::ok);

    const RunState& state = report.final_state;
    EXPECT_EQ(state.total, 4u);
    EXPECT_EQ(state.passed, 2u);
    EXPECT_EQ(state.failed, 1u);
    EXPECT_EQ(state.ignored, 1u);
    EXPECT_EQ(state.measured, 0u);
    EXPECT_EQ(state.filtered_out, 0u);
    EXPECT_EQ(names_in(state.passes), (Names{"a_passes", "d_prints"}));
    // Index 1 is d_prints. Its standard output and standard error arrive as one text, in the order
    // they were written.
    EXPECT_EQ(state.passes[1].output, "out line\nerr line\n");
    EXPECT_EQ(names_in(state.failures), (Names{"b_fails"}));
    EXPECT_EQ(names_in(state.ignores), (Names{"c_ignored"}));
    EXPECT_TRUE(state.time_failures.empty());
}

// One function serving several cases, each bound to data of its own.
void fails_unless_a(const std::string& name) {
    if (name != "a") {
        // For "b" this gives the mismatch {"name", "names/b", "a", "b"}, which the test expects to
        // find unchanged in the result.
        fail("called for " + name, {Mismatch{"name", "names/" + name, "a", name}});
    }
}

TEST(ExecutionSerial, ABoundFunctionIsHandedItsOwnDataAndItsMismatchesReachTheResult) {
    // Static storage keeps the strings alive for as long as a case bound to them could use them.
    static const std::string a_data = "a";
    static const std::string b_data = "b";
    RegistryEntry a = entry_of("a", fails);
    RegistryEntry b = entry_of("b", passes);
    // The entries were built with the opposite functions, `fails` for a and `passes` for b. That a
    // passes and b fails in the end therefore proves that the bound function ran, and with the
    // right data each time.
    a.function = CaseFunction::bound<fails_unless_a>(a_data);
    b.function = CaseFunction::bound<fails_unless_a>(b_data);
    RecordingReport report;
    std::vector<Mismatch> seen;
    // The mismatches are copied out during the call, as the final state is only searched for names
    // and output here.
    report.on_result = [&seen](const CaseResult& result) {
        seen.insert(seen.end(), result.mismatches.begin(), result.mismatches.end());
    };
    const std::vector<RegistryEntry> registry = {a, b};
    EXPECT_FALSE(run_selection(RunConfiguration{}, registry, report, 1));
    EXPECT_EQ(names_in(report.final_state.passes), (Names{"a"}));
    EXPECT_EQ(names_in(report.final_state.failures), (Names{"b"}));
    EXPECT_NE(report.final_state.failures[0].output.find("called for b"), std::string::npos);
    EXPECT_EQ(seen, (std::vector<Mismatch>{{"name", "names/b", "a", "b"}}));
}

TEST(ExecutionSerial, AllPassingRunSucceedsAndEmptySelectionStartsNothing) {
    EXPECT_TRUE(run({entry_of("a", passes), entry_of("b", prints)}, 1).passed);

    RunConfiguration only_ignored;
    // Neither entry is ignored, so this mode filters out both, including the one that would fail.
    // The run still announces itself, with a count of 0, and an empty run counts as passed.
    only_ignored.ignored_mode = IgnoredMode::only;
    const RunOutcome empty = run({entry_of("a", passes), entry_of("b", fails)}, 1, only_ignored);
    EXPECT_TRUE(empty.passed);
    EXPECT_EQ(empty.report.calls.front().count, 0u);
    EXPECT_TRUE(empty.report.case_sequence().empty());
    EXPECT_EQ(empty.report.final_state.filtered_out, 2u);
}

TEST(ExecutionParallel, StartsUpToThreadCountAndNeverRunsMore) {
    running_now = 0;
    most_running = 0;
    std::vector<RegistryEntry> registry;
    const std::vector<std::string> names = {"c1", "c2", "c3", "c4", "c5", "c6", "c7"};
    for (const std::string& name : names) registry.push_back(entry_of(name, overlaps));

    const RunOutcome outcome = run(registry, 3);

    EXPECT_TRUE(outcome.passed);
    const std::vector<std::string> sequence = outcome.report.case_sequence();
    // Seven cases with one start and one result each. The assertion also guards the iterator range
    // taken from the first three steps below.
    ASSERT_EQ(sequence.size(), 14u);
    EXPECT_EQ(Names(sequence.begin(), sequence.begin() + 3),
              (Names{"start c1", "start c2", "start c3"}));
    // A start adds one and a result takes one away, so the sum is the number of cases that are
    // started but not yet reported. It must stay within the thread count at every step, not just
    // at the end.
    int started_not_reported = 0;
    for (const std::string& step : sequence) {
        started_not_reported += step.starts_with("start ") ? 1 : -1;
        EXPECT_LE(started_not_reported, 3);
    }
    EXPECT_LE(most_running, 3);
    // Only the upper limit is strict. Whether the three threads really overlap depends on the
    // scheduler, so a higher lower bound could fail on a busy machine.
    EXPECT_GE(most_running, 1);
    EXPECT_EQ(outcome.report.final_state.passed, 7u);
}

// Cases that end as soon as they start, some of them ignored, which leaves their start to the
// coordinating thread while the threads of the others start the next ones.
TEST(ExecutionParallel, ReportsStartsInRunOrderWhenCasesEndAsTheyStart) {
    // Zero means that no case is ignored, and the condition below tests for it before taking the
    // remainder. With 3, the cases at index 0, 3, 6 and so on are ignored, 100 of the 300.
    for (const int ignored_every : {0, 3}) {
        SCOPED_TRACE("every " + std::to_string(ignored_every) + "th case ignored");
        std::vector<std::string> names;
        for (int i = 0; i < 300; ++i) names.push_back("case_" + std::to_string(1000 + i));
        std::vector<RegistryEntry> registry;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const RegistryEntry entry = entry_of(names[i], passes);
            registry.push_back(ignored_every != 0 && i % ignored_every == 0 ? ignored(entry) : entry);
        }

        const RunOutcome outcome = run(registry, 4);

        EXPECT_TRUE(outcome.passed);
        // The starts must match the registry order exactly, whichever thread brought each one
        // about, with no case missing or given twice.
        EXPECT_EQ(outcome.report.names_of(Operation::case_start), names);
        int started_not_reported = 0;
        for (const std::string& step : outcome.report.case_sequence()) {
            started_not_reported += step.starts_with("start ") ? 1 : -1;
            // A result that came before its own start could take the sum below zero. Assertions
            // are used here so that one misplaced step does not produce hundreds of follow-up
            // messages.
            ASSERT_GE(started_not_reported, 0);
            ASSERT_LE(started_not_reported, 4);
        }
    }
}

// Cases that go on only once the first case's result has been reported.
std::atomic<bool> first_reported{false};
// Unlike the gate, a wait that runs out here fails the case, so a result that is held back shows
// up as a failed run and not only as a slow one.
void passes_once_first_reported() {
    if (!wait_for([] { return first_reported.load(); })) fail("the first result was not reported");
}

TEST(ExecutionParallel, ReportsAResultWhileTheCasesAfterItStillRun) {
    first_reported = false;
    RecordingReport report;
    report.on_result = [](const CaseResult& result) {
        if (result.entry.name == "a_first") first_reported = true;
    };
    // The first case's thread starts the third case, and no case ends until the first result
    // has been reported: nothing but the coordinating thread itself can bring that report about.
    const std::vector<RegistryEntry> registry = {entry_of("a_first", passes),
                                                 entry_of("b_waits", passes_once_first_reported),
                                                 entry_of("c_waits", passes_once_first_reported)};

    // Two threads are needed: one holds b_waits while the other ends a_first and goes on to
    // c_waits. The short report delay keeps the test from sitting out the default interval.
    EXPECT_TRUE(run_selection(RunConfiguration{}, registry, report, 2,
                              ExecutionClock{.report_delay = 1ms}));

    EXPECT_EQ(report.final_state.passed, 3u);
}

TEST(ExecutionParallel, ReportsResultsInCompletionOrder) {
    // The gate must be closed before the run; left open by an earlier test, it would let a_waits
    // end first and the order would prove nothing.
    gate_open = false;
    gate_passed = 0;
    RecordingReport report;
    // The first case can only end after the second one's result has been reported.
    report.on_result = [](const CaseResult& result) {
        if (result.entry.name == "b_quick") gate_open = true;
    };
    const std::vector<RegistryEntry> registry = {entry_of("a_waits", waits_for_gate),
                                                 entry_of("b_quick", passes)};

    EXPECT_TRUE(run_selection(RunConfiguration{}, registry, report, 2));

    EXPECT_EQ(report.case_sequence(),
              (Names{"start a_waits", "start b_quick", "result b_quick", "result a_waits"}));
    // The list of passes follows the order in which results were handled, so b_quick precedes
    // a_waits although it started second.
    EXPECT_EQ(names_in(report.final_state.passes), (Names{"b_quick", "a_waits"}));
}

// Cases that end only once the coordinating thread has given two timeout notices.
std::atomic<int> timeouts_given{0};
// Two is the number of slow cases in the test below. Neither of them can end until both have had
// their notice.
void waits_for_two_timeouts() { wait_for([] { return timeouts_given >= 2; }); }

// With three threads the two slow cases hold one each, and the third takes quick_1 and then
// quick_2. The quick cases end well before the interval and must get no notice.
TEST(ExecutionParallel, GivesOneTimeoutNoticePerCaseStillRunningAfterTheInterval) {
    timeouts_given = 0;
    RecordingReport report;
    report.on_timeout = [] { ++timeouts_given; };
    const std::vector<RegistryEntry> registry = {
        entry_of("slow_1", waits_for_two_timeouts), entry_of("slow_2", waits_for_two_timeouts),
        entry_of("quick_1", passes), entry_of("quick_2", passes)};
    const ExecutionClock clock{.timeout_notice_after = 300ms};

    EXPECT_TRUE(run_selection(RunConfiguration{}, registry, report, 3, clock));

    Names noticed = report.names_of(Operation::case_timeout);
    // The order of the two notices is not part of the promise, so they are sorted first. A second
    // notice for the same case would remain as an extra entry and break the comparison.
    std::sort(noticed.begin(), noticed.end());
    EXPECT_EQ(noticed, (Names{"slow_1", "slow_2"}));
    const std::vector<std::string> sequence = report.case_sequence();
    for (const std::string name : {"slow_1", "slow_2"}) {
        const auto notice = std::find(sequence.begin(), sequence.end(), "timeout " + name);
        const auto result = std::find(sequence.begin(), sequence.end(), "result " + name);
        // Also fails when the notice is missing, because the search then yields the end of the
        // sequence, which is not before the result.
        EXPECT_LT(notice, result) << name;
    }
    EXPECT_EQ(report.final_state.passed, 4u);
}

TEST(ExecutionSerial, NeverGivesATimeoutNotice) {
    RecordingReport report;
    const std::vector<RegistryEntry> registry = {entry_of("a", sleeps_5ms),
                                                 entry_of("b", sleeps_5ms)};

    // Both cases run far longer than the one nanosecond given here, so the missing notices come
    // from the serial style and not from cases that were too quick.
    run_selection(RunConfiguration{}, registry, report, 1,
                  ExecutionClock{.timeout_notice_after = 1ns});

    EXPECT_TRUE(report.of(Operation::case_timeout).empty());
    EXPECT_EQ(report.final_state.passed, 2u);
}

// ---- fail-fast ----

TEST(ExecutionFailFast, SerialStartsNoCaseAfterTheFirstFailure) {
    counted_calls = 0;
    RunConfiguration config;
    config.fail_fast = true;
    const std::vector<RegistryEntry> registry = {
        entry_of("a", passes), entry_of("b", fails), entry_of("c", counts_calls)};

    const RunOutcome outcome = run(registry, 1, config);

    EXPECT_FALSE(outcome.passed);
    EXPECT_EQ(counted_calls, 0);
    EXPECT_EQ(outcome.report.case_sequence(),
              (Names{"start a", "result a", "start b", "result b"}));
    EXPECT_EQ(outcome.report.calls.back().operation, Operation::run_finish);
    // The total still counts the whole selection: of three cases one passed, one failed, and the
    // third was never started.
    EXPECT_EQ(outcome.report.final_state.total, 3u);
    EXPECT_EQ(outcome.report.final_state.passed, 1u);
    EXPECT_EQ(outcome.report.final_state.failed, 1u);
}

std::atomic<bool> a_reported{false};
// Holds the failure back until the result of a_passes has been reported, which fixes the order of
// the two results. The case fails even if the wait runs out.
void fails_after_a_reported() {
    wait_for([] { return a_reported.load(); });
    fail("failing second");
}

// Two threads start a_passes and b_fails. The first result frees a place for c_abandoned, and only
// then can b_fails end; its failure stops the run with c_abandoned still at the gate and d_never
// not started.
TEST(ExecutionFailFast, ParallelCountsOnlyResultsHandledUpToTheFirstFailure) {
    counted_calls = 0;
    gate_open = false;
    gate_passed = 0;
    a_reported = false;
    RunConfiguration config;
    config.fail_fast = true;
    RecordingReport report;
    report.on_result = [](const CaseResult& result) {
        if (result.entry.name == "a_passes") a_reported = true;
    };
    const std::vector<RegistryEntry> registry = {
        entry_of("a_passes", passes), entry_of("b_fails", fails_after_a_reported),
        entry_of("c_abandoned", waits_for_gate), entry_of("d_never", counts_calls)};

    EXPECT_FALSE(run_selection(config, registry, report, 2));

    EXPECT_EQ(report.case_sequence(),
              (Names{"start a_passes", "start b_fails", "result a_passes", "start c_abandoned",
                     "result b_fails"}));
    EXPECT_EQ(report.calls.back().operation, Operation::run_finish);
    // The abandoned case is in the total of 4 but in no other counter, since its result was never
    // handled.
    EXPECT_EQ(report.final_state.total, 4u);
    EXPECT_EQ(report.final_state.passed, 1u);
    EXPECT_EQ(report.final_state.failed, 1u);
    EXPECT_EQ(counted_calls, 0);
    // The abandoned case still runs to its end; let it, so nothing outlives the test.
    gate_open = true;
    EXPECT_TRUE(wait_for([] { return gate_passed == 1; }));
}

// A case that passes once the test lets it, and one that marks its start and waits for a gate.
std::atomic<bool> may_pass{false};
void passes_when_allowed() { wait_for([] { return may_pass.load(); }); }
std::atomic<bool> successor_started{false};
void marks_start_then_waits_for_gate() {
    // Set before the wait, because the report hook holds up the run until it sees this flag.
    successor_started = true;
    waits_for_gate();
}

TEST(ExecutionFailFast, ACaseStartedByAPassingCaseAfterTheStoppingFailureIsAbandoned) {
    counted_calls = 0;
    gate_open = false;
    gate_passed = 0;
    may_pass = false;
    successor_started = false;
    RunConfiguration config;
    config.fail_fast = true;
    RecordingReport report;
    // While the failure is handled, the passing case ends and its thread starts the next case.
    report.on_result = [](const CaseResult& result) {
        if (result.entry.name != "a_fails") return;
        // The order matters: b_passes is let go only now that the failure is being handled, and
        // the hook does not return before the successor has started. That forces the start to fall
        // after the stopping failure on every run.
        may_pass = true;
        wait_for([] { return successor_started.load(); });
    };
    const std::vector<RegistryEntry> registry = {
        entry_of("a_fails", fails), entry_of("b_passes", passes_when_allowed),
        entry_of("c_started_by_b", marks_start_then_waits_for_gate),
        entry_of("d_never", counts_calls)};

    EXPECT_FALSE(run_selection(config, registry, report, 2));

    EXPECT_TRUE(successor_started);
    // Still zero with the gate closed, so the run returned without waiting for the case it
    // abandoned.
    EXPECT_EQ(gate_passed, 0);
    // Neither the result of b_passes nor the start of c_started_by_b is reported, although both
    // took place: what happens after the stopping failure stays out of the report.
    EXPECT_EQ(report.case_sequence(), (Names{"start a_fails", "start b_passes", "result a_fails"}));
    EXPECT_EQ(report.final_state.failed, 1u);
    EXPECT_EQ(counted_calls, 0);
    // The abandoned case ends on its own, long after its run, and must not take its starter's
    // delivery down with it.
    gate_open = true;
    EXPECT_TRUE(wait_for([] { return gate_passed == 1; }));
}

// ---- ignored entries and benchmarks ----

TEST(ExecutionBench, AloneIgnoresEveryCaseWithoutCallingIt) {
    // One thread takes the serial style and three the parallel one, as ignored cases have to come
    // out the same in both.
    for (const std::uint64_t threads : {1u, 3u}) {
        counted_calls = 0;
        RunConfiguration config;
        config.run_benchmarks = true;
        config.run_cases = false;
        const std::vector<RegistryEntry> registry = {
            entry_of("a", counts_calls), entry_of("b", counts_calls), entry_of("c", counts_calls)};

        const RunOutcome outcome = run(registry, threads, config);

        EXPECT_TRUE(outcome.passed);
        EXPECT_EQ(counted_calls, 0);
        const std::vector<std::string> sequence = outcome.report.case_sequence();
        for (const std::string name : {"a", "b", "c"}) {
            // With three threads the steps of different cases may interleave, so only the order
            // within each case is checked.
            const auto start = std::find(sequence.begin(), sequence.end(), "start " + name);
            const auto result = std::find(sequence.begin(), sequence.end(), "result " + name);
            EXPECT_LT(start, result) << name << " with " << threads << " threads";
        }
        for (const Call& result : outcome.report.of(Operation::case_result)) {
            EXPECT_EQ(result.kind, ResultKind::ignored);
            // A case that was not called has no time to report.
            EXPECT_EQ(result.duration, std::nullopt);
        }
        EXPECT_EQ(outcome.report.final_state.passed, 0u);
        EXPECT_EQ(outcome.report.final_state.ignored, 3u);
    }
}

TEST(ExecutionIgnored, IgnoredModesDecideWhatRuns) {
    // One row per mode, with what the run should leave behind. For `only`, entry a is filtered
    // out, which makes filtered_out 1, while b and c are called and pass, which makes two calls.
    struct Row {
        IgnoredMode mode;
        std::vector<std::string> passes;
        std::vector<std::string> ignores;
        std::uint64_t filtered_out;
        int calls_of_ignored_entry;
    };
    const std::vector<Row> rows = {
        {IgnoredMode::normal, {"a"}, {"b", "c"}, 0, 0},
        {IgnoredMode::include, {"a", "b", "c"}, {}, 0, 2},
        {IgnoredMode::only, {"b", "c"}, {}, 1, 2},
    };
    for (const Row& row : rows) {
        // Reset for each row, since the expected number of calls is per run.
        counted_calls = 0;
        RunConfiguration config;
        config.ignored_mode = row.mode;
        const std::vector<RegistryEntry> registry = {
            entry_of("a", passes), ignored(entry_of("b", counts_calls)),
            ignored(entry_of("c", counts_calls), "slow")};

        const RunOutcome outcome = run(registry, 1, config);

        const RunState& state = outcome.report.final_state;
        EXPECT_EQ(names_in(state.passes), row.passes) << static_cast<int>(row.mode);
        EXPECT_EQ(names_in(state.ignores), row.ignores) << static_cast<int>(row.mode);
        EXPECT_EQ(state.filtered_out, row.filtered_out) << static_cast<int>(row.mode);
        EXPECT_EQ(counted_calls, row.calls_of_ignored_entry) << static_cast<int>(row.mode);
    }
}

// ---- time limits ----

RunConfiguration timed(bool enforce, TimeThreshold integration) {
    // Replaces only the integration_test threshold. The other kinds keep the defaults of
    // TimeLimits, which the other_kind case in the next test depends on.
    RunConfiguration config;
    config.time_limits = TimeLimits{};
    config.time_limits->enforce = enforce;
    config.time_limits->integration_test = integration;
    return config;
}

TEST(ExecutionTimeLimits, EnforcedCriticalTimeFailsAPassingCaseOnly) {
    // Both limits are 1 ms and the slow cases sleep for 5 ms, so the limit is exceeded on a fast
    // machine too.
    const RunConfiguration config = timed(true, {1ms, 1ms});
    const std::vector<RegistryEntry> registry = {
        entry_of("slow", sleeps_5ms), entry_of("fails", fails),
        entry_of("other_kind", sleeps_5ms, EntryKind::other)};

    const RunOutcome outcome = run(registry, 1, config);

    EXPECT_FALSE(outcome.passed);
    // With one thread the results come in registry order, so index 0 is slow, 1 is fails and 2 is
    // other_kind.
    const std::vector<Call> results = outcome.report.of(Operation::case_result);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].kind, ResultKind::time_limit_exceeded);
    ASSERT_TRUE(results[0].duration.has_value());
    EXPECT_GE(*results[0].duration, 5ms);
    EXPECT_EQ(results[1].kind, ResultKind::failed);  // not changed by the time limits
    EXPECT_TRUE(results[1].duration.has_value());
    EXPECT_EQ(results[2].kind, ResultKind::ok);      // 120 s for the "other" kind
    const RunState& state = outcome.report.final_state;
    // A time failure counts as failed, hence 2, but it goes into time_failures and not into
    // failures.
    EXPECT_EQ(state.failed, 2u);
    EXPECT_EQ(state.passed, 1u);
    EXPECT_EQ(names_in(state.time_failures), (Names{"slow"}));
    EXPECT_EQ(names_in(state.failures), (Names{"fails"}));
}

TEST(ExecutionTimeLimits, ReportTimeAloneKeepsTheCaseOkWithADuration) {
    // The same case and limits as with enforcement, where it fails; here the limit is exceeded
    // too, but the run passes and only the duration is added.
    const RunOutcome outcome = run({entry_of("slow", sleeps_5ms)}, 1, timed(false, {1ms, 1ms}));

    EXPECT_TRUE(outcome.passed);
    const Call result = outcome.report.of(Operation::case_result).at(0);
    EXPECT_EQ(result.kind, ResultKind::ok);
    ASSERT_TRUE(result.duration.has_value());
    EXPECT_GE(*result.duration, 5ms);
}

TEST(ExecutionTimeLimits, NoDurationWithoutTimeLimits) {
    for (const std::uint64_t threads : {1u, 2u}) {
        const RunOutcome outcome =
            run({entry_of("slow", sleeps_5ms), entry_of("fails", fails)}, threads);
        for (const Call& result : outcome.report.of(Operation::case_result)) {
            EXPECT_EQ(result.duration, std::nullopt) << result.name;
        }
    }
}

// ---- capture and judging ----

std::size_t note_lines_in(const std::vector<Call>& results) {
    // Adds up the occurrences over all outputs, so two notes count as two whether they stand in
    // one result or in different ones.
    std::size_t count = 0;
    for (const Call& result : results) {
        constexpr std::string_view note = "note: run with `GOLDEN_BACKTRACE=1`";
        // Each search resumes one character after the last hit, so the same note is not counted
        // twice.
        for (std::size_t at = result.output.find(note); at != std::string::npos;
             at = result.output.find(note, at + 1)) {
            ++count;
        }
    }
    return count;
}

TEST(ExecutionCapture, CollectsEachCaseOutputWithTheNoticeWhereTheFailureWasRaised) {
    raising_thread_id = 0;
    const std::vector<RegistryEntry> registry = {
        entry_of("prints", prints), entry_of("prints_then_fails", prints_then_fails),
        entry_of("fails", fails), entry_of("passes", passes)};

    for (const std::uint64_t threads : {1u, 4u}) {
        // Each run overwrites the noted thread id and line, so the expected notice has to be put
        // together after the run and not before it.
        const RunOutcome outcome = run(registry, threads);

        // Keyed by name because the results of four threads arrive in no fixed order.
        std::map<std::string, std::string> outputs;
        for (const Call& result : outcome.report.of(Operation::case_result)) {
            outputs[result.name] = result.output;
        }
        EXPECT_EQ(outputs["prints"], "out line\nerr line\n");
        EXPECT_EQ(outputs["passes"], "");
        const std::string thread_line =
            "before\n\nthread 'prints_then_fails' (" + std::to_string(raising_thread_id) +
            ") panicked at " + __FILE__ + ":" + std::to_string(raise_line) + ":";
        const std::string& raised = outputs["prints_then_fails"];
        EXPECT_TRUE(raised.starts_with(thread_line)) << raised;
        EXPECT_TRUE(contains(raised, ":\nafter printing\n")) << raised;
        // `fails` is not defined here, so its line is not known to this test; only the start of
        // the notice and the message are compared.
        EXPECT_TRUE(outputs["fails"].starts_with("\nthread 'fails' (")) << outputs["fails"];
        EXPECT_TRUE(contains(outputs["fails"], ":\nit broke\n")) << outputs["fails"];
        // The note line follows only the first notice of the whole process.
        EXPECT_LE(note_lines_in(outcome.report.of(Operation::case_result)), 1u);
    }
}

void prints_its_colour() { print_out(colour_in_case_output() ? "coloured\n" : "plain\n"); }

TEST(ExecutionCapture, EachCaseKnowsWhetherTheReportIsColouredOnWhateverThreadItRuns) {
    RegistryEntry benchmark = entry_of("benchmark", prints_its_colour);
    // Turns the entry into a benchmark, which runs on the calling thread even when the cases have
    // threads of their own, so the colour setting is checked there as well.
    benchmark.benchmark = true;
    const std::vector<RegistryEntry> registry = {entry_of("a", prints_its_colour),
                                                 entry_of("b", prints_its_colour), benchmark};
    for (const bool coloured : {false, true}) {
        for (const std::uint64_t threads : {1u, 4u}) {
            RunConfiguration config;
            config.coloured_report = coloured;
            // Without this the benchmark would not run. The cases stay enabled by default, which
            // gives three results.
            config.run_benchmarks = true;

            const RunOutcome outcome = run(registry, threads, config);

            const auto results = outcome.report.of(Operation::case_result);
            ASSERT_EQ(results.size(), 3u);
            for (const Call& result : results) {
                EXPECT_EQ(result.output, coloured ? "coloured\n" : "plain\n")
                    << result.name << " with " << threads << " threads";
            }
            // The benchmark ran on this thread, which is in no case now.
            EXPECT_FALSE(colour_in_case_output());
        }
    }
}

TEST(ExecutionCapture, OffLeavesCaseOutputEmpty) {
    // In this style the death test starts the test binary afresh for the child process instead of
    // only forking, which avoids trouble with threads that earlier tests may have left in this
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RunConfiguration config;
    config.no_capture = true;
    // The case's own printing and its notice go to the process's streams; standard output joins
    // standard error here so that the order shows.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            const RunOutcome outcome = run(
                {entry_of("prints", prints), entry_of("prints_then_fails", prints_then_fails)}, 1,
                config);
            bool all_empty = true;
            for (const Call& result : outcome.report.of(Operation::case_result)) {
                // The child can hand back only its exit code and its standard error. The code
                // tells whether every captured output was empty, and the pattern below tells
                // whether the text reached the streams in order.
                all_empty = all_empty && result.output.empty();
            }
            std::exit(all_empty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "out line\nerr line\nbefore\n\nthread 'prints_then_fails' \\([0-9]+\\) panicked at [^\n]*\n"
        "after printing\n");
}

TEST(ExecutionJudging, ExceptionOtherThanAFailureIsAFailureWithANotice) {
    const RunOutcome outcome = run({entry_of("throws", throws_exception)}, 1);

    EXPECT_FALSE(outcome.passed);
    const Call result = outcome.report.of(Operation::case_result).at(0);
    // The notice must match from start to end. Its last line is optional in the pattern because
    // only the first notice of the process carries it, and an earlier test may already have had
    // that one.
    EXPECT_EQ(result.kind, ResultKind::failed);
    // Without a raise point of its own, the notice names where the case starts.
    EXPECT_TRUE(std::regex_match(
        result.output,
        std::regex("\nthread 'throws' \\([0-9]+\\) panicked at runner/synthetic_cases.cpp:7:4:\n"
                   "plain exception\n(note: [^\n]*\n)?")))
        << result.output;
}

RegistryEntry expecting(RegistryEntry entry, FailureExpectation::Mode mode,
                        std::string_view text = {}) {
    // Works on its own copy of the entry. The text stays empty for Mode::any, which does not look
    // at the message; the callers pass literals, which outlive the entry.
    entry.failure_expectation = {mode, text};
    return entry;
}

TEST(ExecutionJudging, FailureExpectations) {
    using Mode = FailureExpectation::Mode;
    // The message is empty where the result kind carries none.
    struct Row {
        RegistryEntry entry;
        ResultKind kind;
        std::string message;
    };
    // `fails` raises "it broke". Expecting "broke" finds it, so the case is ok; expecting "bent"
    // does not, and the message quotes both texts. A case that passes although a failure was
    // expected fails with the same message in both modes.
    const std::vector<Row> rows = {
        {expecting(entry_of("any_fails", fails), Mode::any), ResultKind::ok, ""},
        {expecting(entry_of("any_passes", passes), Mode::any), ResultKind::failed_with_message,
         "the case did not fail as expected"},
        {expecting(entry_of("containing_fails", fails), Mode::containing, "broke"),
         ResultKind::ok, ""},
        {expecting(entry_of("containing_passes", passes), Mode::containing, "broke"),
         ResultKind::failed_with_message, "the case did not fail as expected"},
        {expecting(entry_of("containing_other", fails), Mode::containing, "bent"),
         ResultKind::failed_with_message,
         "the failure message did not contain the expected text\n"
         "  failure message: `it broke`,\n"
         "    expected text: `bent`"},
    };
    for (const Row& row : rows) {
        // Each row runs alone, so `passed` and the list of failures speak for that row only.
        const RunOutcome outcome = run({row.entry}, 1);
        const Call result = outcome.report.of(Operation::case_result).at(0);
        EXPECT_EQ(result.kind, row.kind) << row.entry.name;
        EXPECT_EQ(result.message, row.message) << row.entry.name;
        EXPECT_EQ(outcome.passed, row.kind == ResultKind::ok) << row.entry.name;
        if (row.kind == ResultKind::failed_with_message) {
            // The report sees the output as captured; the failures list carries the note.
            const RunState& state = outcome.report.final_state;
            ASSERT_EQ(state.failures.size(), 1u);
            EXPECT_EQ(state.failures[0].output, result.output + "note: " + row.message)
                << row.entry.name;
        }
    }
}

// ---- listing ----

TEST(ExecutionListing, WalksTheSelectionWithKindWordsAndCounts) {
    counted_calls = 0;
    RegistryEntry bench = entry_of("z_bench", counts_calls);
    bench.benchmark = true;
    const std::vector<RegistryEntry> registry = {
        entry_of("a", counts_calls), ignored(entry_of("b", counts_calls)), bench,
        entry_of("skipped", counts_calls)};
    RunConfiguration config;
    config.skip_filters = {"skipped"};
    RecordingReport report;

    list_selection(config, registry, report);

    EXPECT_EQ(counted_calls, 0);
    // One start, three discovered entries and one finish; the entry dropped by the skip filter
    // leaves no trace.
    ASSERT_EQ(report.calls.size(), 5u);
    EXPECT_EQ(report.calls.front().operation, Operation::discovery_start);
    EXPECT_EQ(report.calls.back().operation, Operation::discovery_finish);
    std::vector<std::string> discovered;
    for (const Call& call : report.of(Operation::case_discovered)) {
        discovered.push_back(call.name + ": " + call.kind_word);
    }
    EXPECT_EQ(discovered, (Names{"a: test", "b: test", "z_bench: benchmark"}));
    // The ignored case b is counted among the tests and again under `ignored`, so the listing
    // holds 2 + 1 = 3 entries and not 4.
    EXPECT_EQ(report.listing_counts.tests, 2u);
    EXPECT_EQ(report.listing_counts.benchmarks, 1u);
    EXPECT_EQ(report.listing_counts.ignored, 1u);
}

// ---- output errors ----

// Refuses every case_result, as a report whose standard output has gone away.
class RefusingReport final : public Report {
public:
    // Throws from inside the reporting call itself, so the error has to travel out of the run
    // while cases are still at work.
    void case_result(const CaseResult&, const RunState&) override {
        throw OutputError("Broken pipe");
    }
};

TEST(ExecutionOutputError, EndsAParallelRunAtOnceWhileOtherCasesStillRun) {
    gate_open = false;
    gate_passed = 0;
    RefusingReport report;
    // The quick case's thread starts the third case, which is still running when the run ends.
    const std::vector<RegistryEntry> registry = {entry_of("a_waits", waits_for_gate),
                                                 entry_of("b_quick", passes),
                                                 entry_of("c_waits", waits_for_gate)};

    EXPECT_THROW(run_selection(RunConfiguration{}, registry, report, 2), OutputError);

    // Checked before the gate opens: zero means that the run ended without waiting for a_waits or
    // c_waits.
    EXPECT_EQ(gate_passed, 0);
    gate_open = true;
    // Both waiting cases must get through before the test returns, because they still use the gate
    // and its counter.
    EXPECT_TRUE(wait_for([] { return gate_passed == 2; }));
}

}  // namespace
}  // namespace runner
