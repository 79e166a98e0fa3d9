/*
 * Runs one registered case and turns whatever happens into a CaseResult. call_case reduces a
 * return or an exception to a CaseOutcome, and judge then compares that outcome with what the
 * entry expects. run_case puts a CaseContext around the call, closes it before reading the clock,
 * and looks at the time limit last, so only a case already judged ok can become
 * time_limit_exceeded.
 */
#include "runner/execution/worker.hpp"

#include <chrono>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "runner/case_context.hpp"
#include "runner/failure.hpp"
#include "runner/notice.hpp"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// The message is filled for a Failure only when the entry expects a text; judge reads it in that
// mode alone.
struct CaseOutcome {
    bool raised = false;
    std::string message;
    std::vector<Mismatch> mismatches;
};

// A case that raised something other than a Failure: nobody has written its notice yet, so it is
// written here, at the case's own position.
CaseOutcome raised_elsewhere(const RegistryEntry& entry, std::string message) {
    // The notice goes out first, because the return moves the message away.
    emit_failure_notice(entry.start(), message);
    return {true, std::move(message), {}};
}

CaseOutcome call_case(const RegistryEntry& entry) {
    // Failure derives from std::exception, so its handler has to come first: fail() has already
    // written its notice, and the next handler would write a second one.
    try {
        entry.function();
        return {};
    } catch (Failure& failure) {
        // Only an expected text is looked for in the message, which may be very long.
        const bool judged_by_text = entry.failure_expectation.mode == FailureExpectation::Mode::containing;
        // Moving the mismatches out is why the Failure is caught by non-const reference.
        return {true, judged_by_text ? failure.message() : std::string(), failure.take_mismatches()};
    } catch (const std::exception& error) {
        return raised_elsewhere(entry, error.what());
    } catch (...) {
        return raised_elsewhere(entry, "the case raised something that is not an exception");
    }
}

// Sets `message` only together with failed_with_message. With the expected text "zero", a raised
// "division by zero" is ok, while "overflow" fails with both texts in the message.
ResultKind judge(const RegistryEntry& entry, const CaseOutcome& outcome, std::string& message) {
    const FailureExpectation& expectation = entry.failure_expectation;
    switch (expectation.mode) {
        case FailureExpectation::Mode::none:
            return outcome.raised ? ResultKind::failed : ResultKind::ok;
        case FailureExpectation::Mode::any:
            if (outcome.raised) return ResultKind::ok;
            message = "the case did not fail as expected";
            return ResultKind::failed_with_message;
        case FailureExpectation::Mode::containing:
            if (!outcome.raised) {
                message = "the case did not fail as expected";
                return ResultKind::failed_with_message;
            }
            if (outcome.message.find(expectation.text) != std::string::npos) return ResultKind::ok;
            message = "the failure message did not contain the expected text\n"
                      "  failure message: `" + outcome.message + "`,\n"
                      "    expected text: `" + std::string(expectation.text) + "`";
            return ResultKind::failed_with_message;
    }
    // Reached only by a mode outside the cases above, which then counts as a failure and not as a
    // pass.
    return ResultKind::failed;
}

}  // namespace

CaseResult run_case(const RegistryEntry& entry, const CaseSettings& settings,
                    std::string_view thread_name) {
    CaseResult result;
    result.entry = entry;
    CaseOutcome outcome;
    {
        // The context is given a pointer into `result`, so `result` is declared before it and
        // outlives it.
        CaseContext context({std::string(thread_name), settings.backtrace},
                            settings.capture ? &result.output : nullptr, settings.colour);
        // Started after the context is built, so its construction does not count towards the
        // case's time.
        const Clock::time_point started = Clock::now();
        outcome = call_case(entry);
        // The tools' processes end, and the homes go, with their case.
        context.close();
        // Read after close(), so ending the tools is part of the measured time.
        if (settings.time_limits) result.duration = Clock::now() - started;
    }
    result.kind = judge(entry, outcome, result.message);
    result.mismatches = std::move(outcome.mismatches);
    const auto& limits = settings.time_limits;
    // The duration can be dereferenced here because the same `time_limits` caused it to be set
    // above. Reaching the critical value exactly is already too long.
    if (result.kind == ResultKind::ok && limits && limits->enforce &&
        *result.duration >= limits->for_kind(entry.kind).critical) {
        result.kind = ResultKind::time_limit_exceeded;
    }
    return result;
}

}  // namespace runner
