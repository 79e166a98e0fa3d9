#include <cstdio>

#include "golden/runner/entry.hpp"
#include "tests/golden_vask.hpp"
#include "tests/golden_variables.hpp"

int main() {
    // The workflow's variables are refused before anything else, listings and help too: a misread
    // switch could rewrite golden files or turn failures into passes.
    if (const auto refusal = golden::workflow_refusal()) {
        std::fprintf(stderr, "error: %s\n", refusal->c_str());
        return 101;
    }
    runner::run_tests(golden::registry);
    return 0;
}
