/*
 * Passes each call on to the reports it owns, in list order and with the same arguments. The event
 * methods loop over the whole list and catch nothing, so an exception goes straight to the caller,
 * while the one query combines the answers. The list is the only state and does not change after
 * construction; when it is empty, events do nothing.
 */
#include "runner/report/forwarding_report.hpp"

#include <algorithm>
#include <utility>

namespace runner {

ForwardingReport::ForwardingReport(std::vector<std::unique_ptr<Report>> reports)
    : reports_(std::move(reports)) {}

void ForwardingReport::run_start(std::uint64_t case_count,
                                 std::optional<std::uint64_t> shuffle_seed) {
    for (const auto& report : reports_) report->run_start(case_count, shuffle_seed);
}

void ForwardingReport::case_start(const RegistryEntry& entry) {
    for (const auto& report : reports_) report->case_start(entry);
}

void ForwardingReport::case_timeout(const RegistryEntry& entry) {
    for (const auto& report : reports_) report->case_timeout(entry);
}

void ForwardingReport::case_result(const CaseResult& result, const RunState& state) {
    for (const auto& report : reports_) report->case_result(result, state);
}

void ForwardingReport::run_finish(const RunState& state) {
    for (const auto& report : reports_) report->run_finish(state);
}

// Asks in list order and stops at the first yes, so later reports may not be asked. An empty list
// gives false.
bool ForwardingReport::reads_output_at_finish(ResultKind kind, const RunState& state) const {
    return std::ranges::any_of(reports_, [&](const auto& report) {
        return report->reads_output_at_finish(kind, state);
    });
}

void ForwardingReport::discovery_start() {
    for (const auto& report : reports_) report->discovery_start();
}

void ForwardingReport::case_discovered(const RegistryEntry& entry, std::string_view kind_word) {
    for (const auto& report : reports_) report->case_discovered(entry, kind_word);
}

void ForwardingReport::discovery_finish(const ListingCounts& counts) {
    for (const auto& report : reports_) report->discovery_finish(counts);
}

}  // namespace runner
