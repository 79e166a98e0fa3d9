#include "state_root.hpp"

#include <cstdlib>
#include <string_view>

#include "errors.hpp"

namespace vask {

namespace {

std::string_view environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

}  // namespace

std::filesystem::path state_root_from_environment() {
    if (const auto zpa_home = environment_value("ZPA_HOME"); !zpa_home.empty()) {
        return std::filesystem::path{zpa_home};
    }
    if (const auto home = environment_value("HOME"); !home.empty()) {
        return std::filesystem::path{home} / ".zpa";
    }
    throw NoStateRootError{"no state directory: set ZPA_HOME or HOME"};
}

}  // namespace vask
