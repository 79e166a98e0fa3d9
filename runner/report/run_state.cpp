/*
 * Files each finished result in the list of its kind, raises the matching counter and notes the
 * arrival, so results can be read back in the order they came. An arrival holds an index, not a
 * copy, so list items must keep their places. The accessors split the stored text into output and
 * message by the size noted at arrival.
 */
#include "runner/report/run_state.hpp"

#include <utility>

namespace runner {

namespace {

constexpr std::string_view note_heading = "note: ";

// A pointer to member lets record and the const accessors share one mapping from kind to list.
std::vector<EntryOutput> RunState::*list_for(ResultKind kind) {
    switch (kind) {
        case ResultKind::ok: return &RunState::passes;
        case ResultKind::failed:
        case ResultKind::failed_with_message: return &RunState::failures;
        case ResultKind::ignored: return &RunState::ignores;
        case ResultKind::benchmark: return &RunState::benchmarks;
        case ResultKind::time_limit_exceeded: return &RunState::time_failures;
    }
    return &RunState::failures;
}

}  // namespace

void RunState::record(CaseResult result, bool keep_output) {
    std::vector<EntryOutput>& list = this->*list_for(result.kind);
    EntryOutput item{result.entry, {}};
    if (keep_output) item.output = std::move(result.output);
    // Taken before the note is added and the item is pushed, so list.size() is the item's index
    // and the captured size leaves the note out. Output "printed\n" gives 8, and its message
    // starts at 8 + 6 = 14.
    const Arrival arrival{result.kind, list.size(), item.output.size(), result.duration};
    if (keep_output && result.kind == ResultKind::failed_with_message) {
        item.output.reserve(item.output.size() + note_heading.size() + result.message.size());
        item.output.append(note_heading).append(result.message);
    }
    list.push_back(std::move(item));
    arrivals.push_back(arrival);
    switch (result.kind) {
        case ResultKind::ok: ++passed; break;
        case ResultKind::failed:
        case ResultKind::failed_with_message:
        case ResultKind::time_limit_exceeded: ++failed; break;
        case ResultKind::ignored: ++ignored; break;
        case ResultKind::benchmark: ++measured; break;
    }
}

const RegistryEntry& RunState::entry_of(const Arrival& arrival) const {
    return (this->*list_for(arrival.kind))[arrival.place].entry;
}

std::string_view RunState::captured_output_of(const Arrival& arrival) const {
    const std::string_view output = (this->*list_for(arrival.kind))[arrival.place].output;
    return output.substr(0, arrival.captured_size);
}

std::string_view RunState::message_of(const Arrival& arrival) const {
    const std::string_view output = (this->*list_for(arrival.kind))[arrival.place].output;
    // Equal sizes mean that no note was added because the output was dropped; without this check
    // substr would start past the end and throw.
    if (arrival.kind != ResultKind::failed_with_message || output.size() == arrival.captured_size) {
        return {};
    }
    return output.substr(arrival.captured_size + note_heading.size());
}

}  // namespace runner
