/*
 * Decides what becomes of an expectation by asking in a fixed order: update mode, then agreement,
 * then whether the run can be recorded. The first answer that settles it ends the questions.
 */
#include "snapshot/store/update_policy.hpp"

#include "golden/runner/capture.hpp"
#include "snapshot/settings/golden_settings.hpp"
#include "snapshot/tool/tool_run.hpp"

namespace golden {

std::optional<std::string> not_recordable(const platform::CapturedOutput& output) {
    // Comes ahead of the signal, since a run stopped at its limit may have ended by one too.
    if (output.timed_out) return "the tool ran longer than its time limit and was stopped";
    if (const auto signal = output.status.signal()) {
        return "the tool was ended by signal " + signal_text(*signal);
    }
    if (output.output_cut_off()) {
        return "something the tool started kept its output open, so reading was cut off";
    }
    return std::nullopt;
}

UpdateDecision decide_update(const std::function<bool()>& matches,
                             const platform::CapturedOutput& run) {
    using Action = UpdateDecision::Action;
    if (!settings().update) return {Action::compare, {}};
    // Asked before the run's end is judged: a timed-out run that still matches gives `keep`, not
    // `refuse`.
    if (matches()) return {Action::keep, {}};
    if (auto reason = not_recordable(run)) return {Action::refuse, std::move(*reason)};
    return {Action::write, {}};
}

void note_not_updated(const std::filesystem::path& path, std::string_view reason) {
    runner::print_err("note: " + path.string() + " was not updated: " + std::string(reason) + "\n");
}

}  // namespace golden
