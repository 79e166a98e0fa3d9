/*
 * Turns the events of a run or a listing into console text, with at most one write for each event
 * except run_finish, which writes its sections before the summary. The two styles differ in which
 * event writes the start of a case line: case_start in the serial one, case_result in the parallel
 * one. The report keeps nothing from one event to the next; the sections come from the lists in
 * RunState.
 */
#include "runner/report/pretty_report.hpp"

#include <utility>

#include "runner/report/colour.hpp"
#include "runner/report/console_text.hpp"

namespace runner {

namespace {

// "1 test", "9 tests", "0 benchmarks".
std::string count_with_word(std::uint64_t count, std::string_view word) {
    std::string text = std::to_string(count) + " ";
    text += word;
    if (count != 1) text += 's';
    return text;
}

}  // namespace

PrettyReport::PrettyReport(Sink& out, bool parallel, bool colour,
                           std::optional<TimeLimits> time_limits)
    : out_(out), parallel_(parallel), colour_(colour), time_limits_(std::move(time_limits)) {}

void PrettyReport::run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) {
    out_.write(run_header(case_count, shuffle_seed));
}

void PrettyReport::case_start(const RegistryEntry& entry) {
    // The serial style shows the case's name while it runs.
    if (!parallel_) out_.write(case_line_start(entry));
}

void PrettyReport::case_timeout(const RegistryEntry& entry) {
    out_.write(timeout_line(entry));
}

void PrettyReport::case_result(const CaseResult& result, const RunState&) {
    // In the serial style the name is already out, so the piece is just the rest of the line, such
    // as "ok\n".
    std::string piece = parallel_ ? case_line_start(result.entry) : std::string();
    piece += result_word(result);
    piece += duration_suffix(result);
    piece += '\n';
    out_.write(piece);
}

void PrettyReport::run_finish(const RunState& state) {
    if (state.show_output) write_results_section(out_, "successes", state.passes);
    // The counter guards both lists: with failed at 1 and both lists empty, the summary still goes
    // out, alone.
    if (state.failed != 0) {
        if (!state.failures.empty()) write_results_section(out_, "failures", state.failures);
        if (!state.time_failures.empty()) {
            write_results_section(out_, "failures (time limit exceeded)", state.time_failures);
        }
    }
    out_.write(summary_line(state, colour_));
}

// Has to agree with run_finish: a kind answered with false here must not be read from its sections
// there.
bool PrettyReport::reads_output_at_finish(ResultKind kind, const RunState& state) const {
    switch (kind) {
        case ResultKind::ok: return state.show_output;
        case ResultKind::failed:
        case ResultKind::failed_with_message:
        case ResultKind::time_limit_exceeded: return true;
        case ResultKind::ignored:
        case ResultKind::benchmark: return false;
    }
    return true;
}

void PrettyReport::case_discovered(const RegistryEntry& entry, std::string_view kind_word) {
    out_.write(listing_line(entry, kind_word));
}

void PrettyReport::discovery_finish(const ListingCounts& counts) {
    // The blank line parts the counts from the entries above, so an empty listing starts directly
    // with "0 tests".
    std::string piece = counts.tests != 0 || counts.benchmarks != 0 ? "\n" : "";
    piece += count_with_word(counts.tests, "test");
    piece += ", ";
    piece += count_with_word(counts.benchmarks, "benchmark");
    piece += '\n';
    out_.write(piece);
}

std::string PrettyReport::result_word(const CaseResult& result) const {
    switch (result.kind) {
        case ResultKind::ok: return paint("ok", Colour::green, colour_);
        case ResultKind::failed:
        case ResultKind::failed_with_message: return paint("FAILED", Colour::red, colour_);
        case ResultKind::time_limit_exceeded:
            return paint("FAILED (time limit exceeded)", Colour::red, colour_);
        case ResultKind::ignored: {
            std::string word = "ignored";
            if (result.entry.ignore_message) {
                word += ", ";
                word += *result.entry.ignore_message;
            }
            return paint(word, Colour::yellow, colour_);
        }
        case ResultKind::benchmark: return "bench";
    }
    return {};
}

std::string PrettyReport::duration_suffix(const CaseResult& result) const {
    if (!time_limits_ || !result.duration) return {};
    const std::chrono::nanoseconds duration = *result.duration;
    const std::string suffix = " <" + format_case_duration(duration) + ">";
    const TimeThreshold& threshold = time_limits_->for_kind(result.entry.kind);
    // Critical is tested before warn, or a duration past both would turn yellow. Both bounds are
    // inclusive: with warn at 500 ms and critical at 1000 ms, 500 ms is yellow and 1000 ms is red.
    if (duration >= threshold.critical) return paint(suffix, Colour::red, colour_);
    if (duration >= threshold.warn) return paint(suffix, Colour::yellow, colour_);
    return suffix;
}

}  // namespace runner
