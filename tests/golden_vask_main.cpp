#include <cstdio>

#include "golden/runner/entry.hpp"
#include "tests/case_discovery.hpp"
#include "tests/golden_settings.hpp"
#include "tests/update_log.hpp"

int main() {
    // The suite's variables are read once, here, and refused before anything else, listings and
    // help too: a misread switch could rewrite golden files or turn failures into passes.
    if (const auto* refusal = std::get_if<std::string>(&golden::startup_settings())) {
        std::fprintf(stderr, "error: %s\n", refusal->c_str());
        return 101;
    }
    const auto& cases = golden::startup_cases();
    if (const auto* error = std::get_if<std::string>(&cases)) {
        std::fprintf(stderr, "error: %s\n", error->c_str());
        return 101;
    }
    runner::run_tests(std::get<golden::SuiteCases>(cases).registry(), golden::tell_updates);
    return 0;
}
