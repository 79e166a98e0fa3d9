#include "runner/settings/environment.hpp"

#include <cstdlib>

#include "platform/utf8.hpp"

namespace runner {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !platform::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

bool ProcessEnvironment::holds(std::string_view name) const {
    return std::getenv(std::string(name).c_str()) != nullptr;
}

std::optional<std::string> FixedEnvironment::get(std::string_view name) const {
    const auto found = values_.find(name);
    if (found == values_.end() || !platform::is_valid_utf8(found->second)) return std::nullopt;
    return found->second;
}

bool FixedEnvironment::holds(std::string_view name) const { return values_.contains(name); }

bool switch_variable_set(std::string_view name, const Environment& environment) {
    const std::optional<std::string> value = environment.get(name);
    return value && *value != "0";
}

std::optional<std::string> non_empty_variable(std::string_view name,
                                              const Environment& environment) {
    std::optional<std::string> value = environment.get(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace runner
