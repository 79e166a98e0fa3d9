#pragma once
// Names that no other run picks: for temporary files and directories beside what they become.

#include <string>
#include <string_view>

namespace platform {

// `prefix` followed by six random letters and digits.
std::string random_name(std::string_view prefix);

}  // namespace platform
