#include "golden/runner/entry.hpp"
#include "tests/golden_vask.hpp"

int main() {
    runner::run_tests(golden::registry);
    return 0;
}
