/*
 * Looks up option records by long name or by letter, and checks at compile time that the table
 * agrees with the code relying on it.
 */
#include "runner/cli/options.hpp"

#include "runner/settings/environment.hpp"

namespace runner {

namespace {

constexpr bool ids_match_positions() {
    for (std::size_t i = 0; i < option_table.size(); ++i) {
        // option_spec indexes the table by id without searching, so a record out of place would
        // make it return a different option.
        if (static_cast<std::size_t>(option_table[i].id) != i) return false;
    }
    return true;
}
static_assert(ids_match_positions(), "OptionId values must be the positions in option_table");

// The time options' descriptions spell out the variables they read.
constexpr bool names_time_variables(OptionId id) {
    const std::string_view text = option_spec(id).description;
    for (const std::string_view name :
         {variable::time_unit, variable::time_integration, variable::time_doctest}) {
        // Renaming a variable without updating both descriptions stops the build here.
        if (text.find(name) == std::string_view::npos) return false;
    }
    return true;
}
static_assert(names_time_variables(OptionId::report_time));
static_assert(names_time_variables(OptionId::ensure_time));

}  // namespace

const OptionSpec* find_long_option(std::string_view name) {
    // The record for -Z has an empty long name, which an empty search would otherwise match.
    if (name.empty()) return nullptr;
    for (const OptionSpec& option : option_table) {
        if (option.long_name == name) return &option;
    }
    return nullptr;
}

const OptionSpec* find_short_option(char letter) {
    // Records without a letter store '\0', so searching for it would return the first of them.
    if (letter == '\0') return nullptr;
    for (const OptionSpec& option : option_table) {
        if (option.short_name == letter) return &option;
    }
    return nullptr;
}

std::string option_display_name(const OptionSpec& option) {
    if (!option.long_name.empty()) return std::string(option.long_name);
    return std::string(1, option.short_name);
}

}  // namespace runner
