/*
 * Runs discovery on real temporary directories and checks the registry it builds: order, names,
 * problems, source paths and ignored cases. Each test lays out its entries first, then discovers
 * once, because the result reflects the directory as it stood at that moment. Problems are looked
 * up through the data cases by shown name, while order and source paths are read from the
 * registry. Where a case has to fail, its entry is run and the failure message compared with the
 * stored problem.
 */
#include "snapshot/formats/directory/case_discovery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "golden/platform/temp_dir.hpp"
#include "golden/runner/capture.hpp"
#include "golden/runner/failure.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;

// Raises no failure, so `failure_of` gives an empty text exactly when this function is still the
// one bound to an entry.
void compiled_case() {}

// Data cases keep a pointer to this object, so it has to outlive them. Its directory, joined with
// `cases`, begins the source paths expected below.
const ToolProfile tool{"tool", "bin/tool", "tests/golden/tool", nullptr, nullptr};

// The message of the failure that running `entry` raises, its notice swallowed; empty for none.
std::string failure_of(const runner::RegistryEntry& entry) {
    // Declared before the scope that is given it, so that the string is destroyed after the scope
    // ends.
    std::string notice;
    const runner::CaptureScope capture(notice);
    // Only a `Failure` counts as the case failing; another exception would leave this function and
    // fail the test itself.
    try {
        entry.function();
    } catch (const runner::Failure& failure) {
        return failure.message();
    }
    return {};
}

// In ascending order of name, which discovery's merge relies on: it walks this list and the data
// cases side by side.
constexpr runner::RegistryEntry compiled[] = {
    {.name = "golden_m", .source_file = "tests/golden_tool.cpp", .function = compiled_case},
    {.name = "golden_x", .source_file = "tests/golden_tool.cpp", .function = compiled_case},
};

// The views refer to names held elsewhere, so what the registry was taken from must outlive the
// result.
std::vector<std::string_view> names_of(runner::Registry registry) {
    std::vector<std::string_view> names;
    for (const auto& entry : registry) names.push_back(entry.name);
    return names;
}

TEST(CaseDiscovery, MergesTheDataCasesIntoTheCompiledOnesByNameAndNamesEveryProblem) {
    const auto top = std::get<platform::TempDir>(platform::TempDir::create());
    // One entry for each path through discovery: `a_1` sorts before the compiled cases and `z`
    // after them, `x` clashes with one, `Bad-Name` breaks the naming rule and `.hidden` is
    // skipped.
    for (const char* directory : {"z", "a_1", "x", "Bad-Name", ".hidden"}) {
        fs::create_directories(top.path() / directory);
    }
    // A plain file with a valid name, so that its kind and not its name is what gets reported.
    std::ofstream(top.path() / "stray");

    const auto discovered = SuiteCases::discover(compiled, tool, top.path());
    // The streamed text is evaluated only if the assertion fails, which is when the variant holds
    // the error; otherwise this `std::get` would throw.
    ASSERT_TRUE(std::holds_alternative<SuiteCases>(discovered)) << std::get<std::string>(discovered);
    const SuiteCases& cases = std::get<SuiteCases>(discovered);
    // Five data cases and two compiled ones give six entries, as `x` shares one with `golden_x`.
    // `Bad-Name` comes first because upper-case letters sort before lower-case ones in byte order.
    EXPECT_EQ(names_of(cases.registry()),
              (std::vector<std::string_view>{"golden_Bad-Name", "golden_a_1", "golden_m",
                                             "golden_stray", "golden_x", "golden_z"}));

    // A sound case gives an empty text and a missing one a text of its own, so the two cannot be
    // confused.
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
    EXPECT_EQ(registry[1].source_file, "tests/golden/tool/cases/a_1/args");
    EXPECT_EQ(failure_of(registry[2]), "") << "a compiled case runs as it was compiled";
    EXPECT_EQ(registry[4].source_file, "tests/golden_tool.cpp") << "a clash fails where the "
                                                                   "compiled case is defined";
    // The clashing entry keeps the compiled case's fields but runs the data case, whose problem
    // then becomes the failure.
    EXPECT_EQ(failure_of(registry[4]), problem_of("golden_x"));
}

TEST(CaseDiscovery, BadEntriesAreFailingCasesWithTheirNamesEscapedNeverTheEndOfTheRun) {
    const auto top = std::get<platform::TempDir>(platform::TempDir::create());
    // Both links fail when followed: the first leads to nothing, the second back to itself.
    fs::create_symlink("nowhere", top.path() / "dangling");
    fs::create_symlink("loop", top.path() / "loop");
    fs::create_directories(top.path() / "line\nfeed");
    fs::create_directories(top.path() / "esc\x1b[31m");
    // Three kinds of escape in one name: 0xff starts no UTF-8 sequence, the backslash is doubled,
    // and 0xc2 0x85 is valid UTF-8 but encodes the control U+0085, so both bytes are escaped.
    fs::create_directories(top.path() / "bad\xff\\\xc2\x85");

    const auto discovered = SuiteCases::discover(compiled, tool, top.path());
    ASSERT_TRUE(std::holds_alternative<SuiteCases>(discovered)) << std::get<std::string>(discovered);
    const SuiteCases& cases = std::get<SuiteCases>(discovered);
    EXPECT_EQ(names_of(cases.registry()),
              (std::vector<std::string_view>{"golden_bad\\xff\\\\\\xc2\\x85", "golden_dangling",
                                             "golden_esc\\x1b[31m", "golden_line\\nfeed",
                                             "golden_loop", "golden_m", "golden_x"}));
    const auto problem_of = [&](std::string_view name) {
        return cases.data_case(name)->problem.value_or("");
    };
    EXPECT_EQ(problem_of("golden_dangling"), (top.path() / "dangling").string() +
                                                 " could not be read: No such file or directory "
                                                 "(os error 2); a data case is a directory");
    // 40 is the number of ELOOP on Linux.
    EXPECT_NE(problem_of("golden_loop").find("(os error 40)"), std::string::npos);
    EXPECT_EQ(problem_of("golden_line\\nfeed"),
              (top.path() / "line\\nfeed").string() +
                  ": a data case's name is lower-case letters, digits and _ only");
    // The source path carries the escaped name, while `directory` keeps the real line feed,
    // without which the path would not lead to the files.
    EXPECT_EQ(cases.registry()[3].source_file, "tests/golden/tool/cases/line\\nfeed/args");
    EXPECT_EQ(cases.data_case("golden_line\\nfeed")->directory, (top.path() / "line\nfeed").string())
        << "the files are read where they are";
}

// Many cases share the looks for `requires` among threads: every case is looked at, the first and
// last of each share included, and only the cases whose requirement is unmet are ignored.
TEST(CaseDiscovery, ManyCasesAreEachCheckedForWhatTheyRequire) {
    const auto top = std::get<platform::TempDir>(platform::TempDir::create());
    constexpr int count = 1300;
    // With 512 entries to a share, 1300 make three: 0 to 511, 512 to 1023 and 1024 to 1299. These
    // are the two ends of each.
    const std::vector<int> requiring = {0, 511, 512, 1023, 1024, 1299};
    for (int i = 0; i < count; ++i) {
        // Starting at 10000 gives each number five digits, so byte order of name is also numeric
        // order.
        const std::string name = "c" + std::to_string(10000 + i);
        fs::create_directories(top.path() / name);
        if (std::ranges::find(requiring, i) != requiring.end()) {
            std::ofstream(top.path() / name / "requires") << "variable GOLDEN_NO_SUCH_VARIABLE_SET\n";
        }
    }

    const auto discovered = SuiteCases::discover({}, tool, top.path());
    ASSERT_TRUE(std::holds_alternative<SuiteCases>(discovered)) << std::get<std::string>(discovered);
    std::vector<int> ignored;
    for (const runner::RegistryEntry& entry : std::get<SuiteCases>(discovered).registry()) {
        if (!entry.ignored) continue;
        // `golden_c10511` ends in 10511, which gives back 511.
        ignored.push_back(std::stoi(std::string(entry.name.substr(entry.name.size() - 5))) - 10000);
        EXPECT_EQ(entry.ignore_message, "requires variable GOLDEN_NO_SUCH_VARIABLE_SET: not set");
    }
    // The registry is in name order, so the numbers arrive ascending and compare without sorting.
    EXPECT_EQ(ignored, requiring);
}

TEST(CaseDiscovery, NoCasesDirectoryMeansTheCompiledCasesAloneAndAnUnreadableOneIsAnError) {
    const auto top = std::get<platform::TempDir>(platform::TempDir::create());
    // `cases` was never made, and a directory that does not exist is no error.
    const auto none = SuiteCases::discover(compiled, tool, top.path() / "cases");
    ASSERT_TRUE(std::holds_alternative<SuiteCases>(none));
    EXPECT_EQ(names_of(std::get<SuiteCases>(none).registry()),
              (std::vector<std::string_view>{"golden_m", "golden_x"}));

    std::ofstream(top.path() / "file");
    const auto refused = SuiteCases::discover(compiled, tool, top.path() / "file");
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find("could not read the data cases in " +
                                                  (top.path() / "file").string()),
              std::string::npos);
}

}  // namespace
}  // namespace golden
