#include "runner/report/run_state.hpp"

#include <utility>

namespace runner {

void RunState::record(CaseResult result) {
    EntryOutput item{result.entry, std::move(result.output)};
    switch (result.kind) {
        case ResultKind::ok:
            ++passed;
            passes.push_back(std::move(item));
            break;
        case ResultKind::failed:
            ++failed;
            failures.push_back(std::move(item));
            break;
        case ResultKind::failed_with_message:
            ++failed;
            item.output += "note: " + result.message;
            failures.push_back(std::move(item));
            break;
        case ResultKind::ignored:
            ++ignored;
            ignores.push_back(std::move(item));
            break;
        case ResultKind::benchmark: ++measured; break;
        case ResultKind::time_limit_exceeded:
            ++failed;
            time_failures.push_back(std::move(item));
            break;
    }
}

}  // namespace runner
