#pragma once
// Synthetic registries of trivial cases for measuring what a runner costs per case.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runner/registry.hpp"

namespace bench {

inline constexpr std::string_view failure_message = "short message";

// `count` cases named case_0000000 upwards; each does nothing, except that with
// `every_tenth_fails` every tenth fails with `failure_message`.
class SyntheticRegistry {
public:
    SyntheticRegistry(std::size_t count, bool every_tenth_fails);
    // The entries view the names in place.
    SyntheticRegistry(const SyntheticRegistry&) = delete;
    SyntheticRegistry& operator=(const SyntheticRegistry&) = delete;

    runner::Registry entries() const { return entries_; }
    const std::vector<std::string>& names() const { return names_; }
    static bool fails(std::size_t index, bool every_tenth_fails) {
        return every_tenth_fails && index % 10 == 9;
    }

private:
    std::vector<std::string> names_;
    std::vector<runner::RegistryEntry> entries_;
};

}  // namespace bench
