#include <cstdio>

#include "golden/runner/entry.hpp"
#include "tests/golden_vask.hpp"

int main() {
    // A time limit that cannot be read is refused before anything else, listings and help too.
    if (const auto refusal = golden::tool_timeout_refusal()) {
        std::fprintf(stderr, "error: %s\n", refusal->c_str());
        return 101;
    }
    runner::run_tests(golden::registry);
    return 0;
}
