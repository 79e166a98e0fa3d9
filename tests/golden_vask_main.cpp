#include <cstdio>

#include "golden/runner/main/entry.hpp"
#include "snapshot/formats/directory/case_discovery.hpp"
#include "snapshot/store/update_log.hpp"
#include "tests/golden_vask.hpp"

int main(int argc, char* argv[]) {
    // The suite's variables are read once, here, and refused before anything else, listings and
    // help too: a misread switch could rewrite golden files or turn failures into passes.
    if (const auto* refusal = std::get_if<std::string>(&golden::suite_settings())) {
        std::fprintf(stderr, "error: %s\n", refusal->c_str());
        return 101;
    }
    // Never destroyed: cases that a run abandoned may still read their data while the process
    // exits.
    static const auto* const cases = new std::variant<golden::SuiteCases, std::string>(
        golden::SuiteCases::discover(golden::registry, golden::vask(),
                                     golden::cases_dir(golden::vask())));
    if (const auto* error = std::get_if<std::string>(cases)) {
        std::fprintf(stderr, "error: %s\n", error->c_str());
        return 101;
    }
    runner::run_tests(argc, argv, std::get<golden::SuiteCases>(*cases).registry(),
                      golden::tell_updates);
    return 0;
}
