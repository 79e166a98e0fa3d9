/*
 * Checks how SuiteCases::discover combines a table of compiled cases with the entries of a
 * directory on disk. Each test makes a fresh temporary directory, runs the discovery on a path in
 * it and takes either the SuiteCases or an error text out of the returned variant. One test covers
 * the sorted registry and the problems of single cases, the other a path that does not exist and
 * one that is a plain file.
 */
#include "tests/case_discovery.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "golden/platform/temp_dir.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;

void compiled_case() {}

// The first test makes a directory x but none called m, so golden_x clashes with a data case and
// golden_m passes through untouched.
constexpr runner::RegistryEntry compiled[] = {
    {.name = "golden_m", .source_file = "tests/golden_vask.cpp", .function = compiled_case},
    {.name = "golden_x", .source_file = "tests/golden_vask.cpp", .function = compiled_case},
};

// The views do not own their text, so the registry's owner must outlive the result.
std::vector<std::string_view> names_of(runner::Registry registry) {
    std::vector<std::string_view> names;
    for (const auto& entry : registry) names.push_back(entry.name);
    return names;
}

TEST(CaseDiscovery, MergesTheDataCasesIntoTheCompiledOnesByNameAndNamesEveryProblem) {
    const auto top = std::get<platform::TempDir>(platform::TempDir::create());
    // Created out of order, so the sorted registry below cannot come from creation order.
    for (const char* directory : {"z", "a_1", "x", "Bad-Name", ".hidden"}) {
        fs::create_directories(top.path() / directory);
    }
    std::ofstream(top.path() / "stray");

    const auto discovered = SuiteCases::discover(compiled, top.path());
    ASSERT_TRUE(std::holds_alternative<SuiteCases>(discovered)) << std::get<std::string>(discovered);
    const SuiteCases& cases = std::get<SuiteCases>(discovered);
    // Two compiled cases and six entries give six names: .hidden is left out and golden_x appears
    // once. The order is by byte, which puts the capital B before a.
    EXPECT_EQ(names_of(cases.registry()),
              (std::vector<std::string_view>{"golden_Bad-Name", "golden_a_1", "golden_m",
                                             "golden_stray", "golden_x", "golden_z"}));

    // A missing data case gets a text of its own, so the check for an empty problem cannot pass
    // just because the case was not found.
    const auto problem_of = [&](std::string_view name) {
        const DataCase* data_case = cases.data_case(name);
        return data_case != nullptr ? data_case->problem.value_or("") : "no such data case";
    };
    EXPECT_EQ(problem_of("golden_a_1"), "");
    EXPECT_NE(problem_of("golden_Bad-Name").find("lower-case letters, digits and _"),
              std::string::npos);
    EXPECT_NE(problem_of("golden_stray").find("is not a directory"), std::string::npos);
    EXPECT_NE(problem_of("golden_x").find("the compiled case golden_x has this name"),
              std::string::npos);
    EXPECT_EQ(cases.data_case("golden_m"), nullptr);

    const auto& registry = cases.registry();
    // The indexes follow the sorted names above: 1 is golden_a_1, 2 is golden_m and 4 is golden_x.
    EXPECT_EQ(registry[1].source_file, "tests/golden/vask/cases/a_1/args");
    EXPECT_NE(registry[1].entry_function, nullptr);
    EXPECT_EQ(registry[2].entry_function, nullptr) << "a compiled case runs as it was compiled";
    EXPECT_EQ(registry[4].source_file, "tests/golden_vask.cpp") << "a clash fails where the "
                                                                   "compiled case is defined";
    EXPECT_NE(registry[4].entry_function, nullptr);
}

TEST(CaseDiscovery, NoCasesDirectoryMeansTheCompiledCasesAloneAndAnUnreadableOneIsAnError) {
    const auto top = std::get<platform::TempDir>(platform::TempDir::create());
    // Nothing creates this subdirectory, so the path does not exist.
    const auto none = SuiteCases::discover(compiled, top.path() / "cases");
    ASSERT_TRUE(std::holds_alternative<SuiteCases>(none));
    EXPECT_EQ(names_of(std::get<SuiteCases>(none).registry()),
              (std::vector<std::string_view>{"golden_m", "golden_x"}));

    std::ofstream(top.path() / "file");
    const auto refused = SuiteCases::discover(compiled, top.path() / "file");
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find("could not read the data cases in " +
                                                  (top.path() / "file").string()),
              std::string::npos);
}

}  // namespace
}  // namespace golden
