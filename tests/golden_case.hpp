#pragma once
// How a case of the suite is written and registered: GOLDEN_CASE(golden_<name>) { ... } at the
// start of a line defines the case and fills the next slot with its registry entry;
// collected_cases gathers the slots into the registry. Included by the one source of the cases.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "golden/runner/registry.hpp"
#include "golden/runner/source_position.hpp"

namespace golden {

template <std::size_t slot>
struct CaseSlot;

namespace {

constexpr std::size_t first_slot = __COUNTER__ + 1;

// What stands before a case's name on the line of its definition.
constexpr std::string_view case_opening = "GOLDEN_CASE(";

// The entry of the case `name` defined at `where`: its span is that of the name in the definition.
constexpr runner::RegistryEntry case_entry(std::string_view name, runner::CaseFunction function,
                                           runner::SourcePosition where) {
    // Inside a macro, g++ reports the position where the invocation starts, clang where it ends.
#if defined(__clang__)
    const std::uint64_t column = where.column - name.size();
#else
    const std::uint64_t column = where.column + case_opening.size();
#endif
    return runner::RegistryEntry{
        .name = name,
        .ignored = false,
        .ignore_message = std::nullopt,
        .source_file = where.file,
        .start_line = where.line,
        .start_column = column,
        .end_line = where.line,
        .end_column = column + name.size(),
        .failure_expectation = {},
        .kind = runner::EntryKind::integration_test,
        .function = function,
    };
}

template <std::size_t... slot>
constexpr auto sorted_entries(std::index_sequence<slot...>) {
    std::array<runner::RegistryEntry, sizeof...(slot)> entries{CaseSlot<slot>::entry...};
    std::ranges::sort(entries, {}, &runner::RegistryEntry::name);
    return entries;
}

// The first `count` slots' entries, in ascending byte order of name.
template <std::size_t count>
constexpr auto collected_entries = sorted_entries(std::make_index_sequence<count>());

template <std::size_t count>
constexpr runner::Registry collected_cases() {
    static_assert(std::ranges::adjacent_find(collected_entries<count>, {},
                                             &runner::RegistryEntry::name) ==
                      collected_entries<count>.end(),
                  "two cases share a name");
    return collected_entries<count>;
}

}  // namespace

}  // namespace golden

#define GOLDEN_CASE(name)                                                                  \
    void name();                                                                           \
    template <>                                                                            \
    struct CaseSlot<__COUNTER__ - first_slot> {                                            \
        static constexpr runner::RegistryEntry entry =                                     \
            case_entry(#name, name, runner::SourcePosition::current());                    \
    };                                                                                     \
    void name()
