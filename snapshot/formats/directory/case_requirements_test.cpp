/*
 * Runs the requirements check against real files and environment variables. The fixture fills a
 * `bin` directory with one runnable file, one file without execute permission and one directory,
 * and its helper writes a `requires` file and checks the case with it. One test walks a table of
 * such files and their ignore messages; the other covers an absent file and a malformed one.
 */
#include "snapshot/formats/directory/case_requirements.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <variant>

#include "golden/platform/temp_dir.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;

class Requirements : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(bin() / "dir_named_tool");
        write(bin() / "tool", 0755);
        write(bin() / "not_executable", 0644);
    }

    fs::path bin() const { return directory_.path() / "bin"; }
    fs::path case_dir() const { return directory_.path() / "case"; }

    // The mode is set after the content is written, so the umask does not decide it. Opening the
    // stream truncates, so rows can reuse one `requires` file.
    void write(const fs::path& path, int mode, std::string_view content = "") const {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
        fs::permissions(path, static_cast<fs::perms>(mode));
    }

    // Each call makes a new checker, so no answer about a program carries over from an earlier
    // row.
    RequirementsCheck check(std::string_view requires_file, const std::string& search_path) {
        write(case_dir() / "requires", 0644, requires_file);
        return RequirementsChecker(search_path).check(case_dir());
    }

private:
    platform::TempDir directory_ = std::get<platform::TempDir>(platform::TempDir::create());
};

TEST_F(Requirements, NamesEachMissingProgramOrVariableAndNothingWhenAllAreThere) {
    ::setenv("REQUIREMENTS_TEST_SET", "x", 1);
    ::setenv("REQUIREMENTS_TEST_EMPTY", "", 1);
    // The first entry does not exist, so `tool` is found only if the lookup goes on to the next
    // entry.
    const std::string search_path = "/nonexistent:" + bin().string();
    const struct {
        std::string file;
        std::optional<std::string> unmet;
    } rows[] = {
        {"program tool\nprogram " + (bin() / "tool").string() + "\nvariable REQUIREMENTS_TEST_SET\n",
         std::nullopt},
        {"program missing_tool\n", "requires program missing_tool: not found on PATH"},
        // Neither a directory nor a file without the permission to run is a program.
        {"program dir_named_tool\nprogram not_executable\n",
         "requires program dir_named_tool: not found on PATH; requires program not_executable: "
         "not found on PATH"},
        {"program " + (bin() / "not_executable").string() + "\n",
         "requires program " + (bin() / "not_executable").string() + ": not an executable file"},
        {"variable REQUIREMENTS_TEST_UNSET\nvariable REQUIREMENTS_TEST_EMPTY\n",
         "requires variable REQUIREMENTS_TEST_UNSET: not set; requires variable "
         "REQUIREMENTS_TEST_EMPTY: empty"},
    };
    for (const auto& row : rows) {
        const RequirementsCheck found = check(row.file, search_path);
        EXPECT_EQ(found.unmet, row.unmet) << row.file;
        EXPECT_EQ(found.problem, std::nullopt) << row.file;
    }
    ::unsetenv("REQUIREMENTS_TEST_SET");
    ::unsetenv("REQUIREMENTS_TEST_EMPTY");
}

TEST_F(Requirements, AMissingFileAsksNothingAndAMalformedOneIsAProblem) {
    // These two come before the helper is used, because it creates the case directory; here not
    // even that exists.
    EXPECT_EQ(RequirementsChecker("").check(case_dir()).unmet, std::nullopt);
    EXPECT_EQ(RequirementsChecker("").check(case_dir()).problem, std::nullopt);
    const RequirementsCheck malformed = check("program tool\nneeds tool\n", bin().string());
    ASSERT_TRUE(malformed.problem.has_value());
    EXPECT_TRUE(malformed.problem->starts_with((case_dir() / "requires").string() + ":2: "))
        << *malformed.problem;
}

}  // namespace
}  // namespace golden
