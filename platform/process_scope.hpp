#pragma once
// What one unit of work (a case) leaves to undo when it ends: the process groups of the children it
// ran and the temporary directories it released.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "process_group.hpp"
#include "remove_tree.hpp"

namespace platform {

// While a ProcessScope lives on a thread, children that run_to_completion waited for there and
// that left something running keep their process groups, and temporary directories released there
// stay, until the scope closes.
// Closing ends the groups first and then removes the directories, so nothing a child left
// running outlives the scope or writes into a directory after its removal. What escaped the
// groups ends with the process, which then removes the directories once more.
class ProcessScope {
public:
    ProcessScope();
    ~ProcessScope();
    ProcessScope(const ProcessScope&) = delete;
    ProcessScope& operator=(const ProcessScope&) = delete;

    struct Closing {
        std::size_t processes_ended = 0;  // processes the children left running
        std::optional<RemovalFailure> removal;
    };
    // Undoes what was kept; afterwards the scope keeps nothing more and is no longer current.
    Closing close();

    // The calling thread's open scope, or nullptr.
    static ProcessScope* current();

    // Takes the group of a run that has ended: reaps it at once when nothing of it runs any more,
    // so that a case of many runs holds no zombies, and keeps it otherwise. Either way, reaps the
    // groups kept earlier whose processes have all ended since.
    void keep(ProcessGroup group);
    void keep(std::filesystem::path directory) { directories_.push_back(std::move(directory)); }

private:
    std::vector<ProcessGroup> groups_;
    std::vector<std::filesystem::path> directories_;
    ProcessScope* previous_;
    bool open_ = true;
};

}  // namespace platform
