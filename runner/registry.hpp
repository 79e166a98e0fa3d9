#pragma once
// The static description of a suite's cases, as a suite hands it to the runner.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "source_position.hpp"

namespace runner {

// The kind of an entry decides its default time limits and its class name in the XML report.
enum class EntryKind { unit_test, integration_test, doc_test, other };

struct FailureExpectation {
    enum class Mode { none, any, containing };
    Mode mode = Mode::none;
    std::string_view text;  // with Mode::containing: the failure message must contain it

    bool expects_failure() const { return mode != Mode::none; }
};

using CaseFunction = void (*)();

struct RegistryEntry;
// A case made at run time: one function serves many such cases and is handed its own entry.
using EntryFunction = void (*)(const RegistryEntry&);

// Every field but `name` and `function` has a default, so an entry can name only what it sets.
struct RegistryEntry {
    std::string_view name;
    bool ignored = false;
    std::optional<std::string_view> ignore_message = std::nullopt;
    std::string_view source_file = {};
    std::uint64_t start_line = 0;
    std::uint64_t start_column = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_column = 0;
    FailureExpectation failure_expectation = {};
    EntryKind kind = EntryKind::unit_test;
    CaseFunction function = nullptr;
    // A benchmark entry runs after the cases when benchmarks are asked for.
    bool benchmark = false;
    // Called instead of `function` when set.
    EntryFunction entry_function = nullptr;

    // Where the entry starts, as a failure names it.
    constexpr SourcePosition start() const {
        return {source_file, static_cast<std::uint_least32_t>(start_line),
                static_cast<std::uint_least32_t>(start_column)};
    }
};

using Registry = std::span<const RegistryEntry>;

}  // namespace runner
