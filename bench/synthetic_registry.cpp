/*
 * Builds a registry of numbered cases that do nothing or fail with one fixed message, the names
 * made first and the entries then pointing at them.
 */
#include "bench/synthetic_registry.hpp"

#include <cstdio>

#include "runner/failure.hpp"

namespace bench {
namespace {

void trivial_case() {}

void failing_case() { runner::fail(std::string(failure_message)); }

}  // namespace

SyntheticRegistry::SyntheticRegistry(std::size_t count, bool every_tenth_fails) {
    names_.reserve(count);
    entries_.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        char name[32];
        // Index 42 becomes case_0000042; the zero padding keeps byte order equal to numeric order
        // up to seven digits.
        std::snprintf(name, sizeof name, "case_%07zu", index);
        names_.emplace_back(name);
    }
    // Names are in place before any view of them is taken.
    for (std::size_t index = 0; index < count; ++index) {
        runner::RegistryEntry entry;
        entry.name = names_[index];
        entry.source_file = "bench/synthetic_registry.cpp";
        entry.function = fails(index, every_tenth_fails) ? failing_case : trivial_case;
        entries_.push_back(entry);
    }
}

}  // namespace bench
