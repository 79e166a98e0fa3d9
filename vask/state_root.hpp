#pragma once
// Where the tool keeps its state: listeners and the session file.

#include <filesystem>

namespace vask {

// $ZPA_HOME when set and not empty, otherwise $HOME/.zpa. Throws NoStateRootError when neither
// variable is usable. The directory itself is created only when something is written.
std::filesystem::path state_root_from_environment();

}  // namespace vask
