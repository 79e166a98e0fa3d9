#include "platform/process_scope.hpp"

#include <utility>

#include "platform/interrupt.hpp"

namespace platform {
namespace {

thread_local ProcessScope* current_scope = nullptr;

}  // namespace

ProcessScope::ProcessScope() : previous_(std::exchange(current_scope, this)) {}

ProcessScope::~ProcessScope() { (void)close(); }

ProcessScope* ProcessScope::current() { return current_scope; }

void ProcessScope::keep(ProcessGroup group) {
    // A member that ends as its group's streams close may still be exiting when its run looks:
    // its group goes with the next run instead of staying until the scope closes.
    std::erase_if(groups_, [](ProcessGroup& kept) { return kept.reap_if_finished(); });
    if (!group.reap_if_finished()) groups_.push_back(std::move(group));
}

ProcessScope::Closing ProcessScope::close() {
    Closing closing;
    if (!open_) return closing;
    open_ = false;
    current_scope = previous_;
    for (ProcessGroup& group : groups_) closing.processes_ended += group.end();
    groups_.clear();
    for (const auto& directory : directories_) {
        if (auto failure = remove_tree(directory)) {
            // Reported here once; trying again at the end would only report it again.
            interrupt::untrack_path(directory);
            if (closing.removal) {
                closing.removal->others += failure->others + 1;
            } else {
                closing.removal = std::move(failure);
            }
        }
        // A removed directory stays in the interrupt record: a process that escaped the groups
        // may re-create it, and the end of the process, which ends such processes, removes it.
    }
    directories_.clear();
    return closing;
}

}  // namespace platform
