#pragma once
// Update mode's one rule, for every expectation of every kind of case: an expectation that
// disagrees with the run takes the run's outcome, unless the run says nothing of what the tool
// does, and outside update mode it fails.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "golden/platform/process.hpp"

namespace golden {

// Why this run's outcome must not become the expected behaviour: a tool that was stopped,
// crashed, or whose output was cut off says nothing of what the tool does. Empty when it may.
std::optional<std::string> not_recordable(const platform::CapturedOutput& output);

struct UpdateDecision {
    enum class Action {
        compare,  // no update mode: the check compares as it would anyway
        keep,     // the expectation holds the run's outcome already
        write,    // the expectation takes the run's outcome
        refuse,   // the run cannot be recorded (`reason`): the check compares, and fails
    };
    Action action;
    std::string reason;
};

// What update mode makes of an expectation, given whether it `matches` what `run` gave (asked
// only in update mode).
UpdateDecision decide_update(const std::function<bool()>& matches,
                             const platform::CapturedOutput& run);

// "note: PATH was not updated: REASON" in the case output.
void note_not_updated(const std::filesystem::path& path, std::string_view reason);

}  // namespace golden
