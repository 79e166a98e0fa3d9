#include "runner/report/terse_report.hpp"

#include "runner/report/colour.hpp"
#include "runner/report/console_text.hpp"

namespace runner {

TerseReport::TerseReport(Sink& out, bool colour) : out_(out), colour_(colour) {}

void TerseReport::run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) {
    total_ = case_count;
    out_.write(run_header(case_count, shuffle_seed));
}

void TerseReport::case_timeout(const RegistryEntry& entry) {
    // The notice ends the markers' line, but the markers after it still count towards column.
    out_.write(timeout_line(entry));
}

void TerseReport::case_result(const CaseResult& result, const RunState&) {
    switch (result.kind) {
        case ResultKind::ok: write_marker(paint(".", Colour::green, colour_)); return;
        case ResultKind::ignored: write_marker(paint("i", Colour::yellow, colour_)); return;
        case ResultKind::failed:
        case ResultKind::failed_with_message:
        case ResultKind::time_limit_exceeded:
            write_result_line(result.entry, paint("FAILED", Colour::red, colour_));
            return;
        case ResultKind::benchmark: write_result_line(result.entry, "bench"); return;
    }
}

void TerseReport::run_finish(const RunState& state) {
    if (state.show_output) write_results_section(out_, "successes", state.passes);
    // The heading is written even with no names under it; time failures are not listed here.
    if (state.failed != 0) write_results_section(out_, "failures", state.failures);
    out_.write(summary_line(state, colour_));
}

bool TerseReport::reads_output_at_finish(ResultKind kind, const RunState& state) const {
    switch (kind) {
        case ResultKind::ok: return state.show_output;
        case ResultKind::failed:
        case ResultKind::failed_with_message: return true;
        case ResultKind::time_limit_exceeded:
        case ResultKind::ignored:
        case ResultKind::benchmark: return false;
    }
    return true;
}

void TerseReport::case_discovered(const RegistryEntry& entry, std::string_view kind_word) {
    out_.write(listing_line(entry, kind_word));
}

void TerseReport::write_marker(const std::string& painted_marker) {
    out_.write(painted_marker);
    ++completed_;
    ++column_;
}

// A result line always starts on a fresh line: markers before it are closed by the progress line.
void TerseReport::write_result_line(const RegistryEntry& entry, const std::string& painted_word) {
    std::string piece;
    if (column_ != 0) {
        piece = " " + std::to_string(completed_) + "/" + std::to_string(total_) + "\n";
        column_ = 0;
    }
    ++completed_;
    piece += entry.name;
    piece += " --- ";
    piece += painted_word;
    piece += '\n';
    out_.write(piece);
}

}  // namespace runner
