/*
 * Compares the help text with a stored copy, then checks that the program name appears unchanged
 * in the usage line.
 */
#include "runner/cli/help.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace runner {
namespace {

// Binary mode keeps line endings as stored. A file that cannot be opened yields an empty string,
// which the caller's assertion reports.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

TEST(HelpText, MatchesTheGoldenFileByteForByte) {
    const std::string expected = read_file(RUNNER_SOURCE_DIR "/cli/testdata/help.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(help_text("golden_vask"), expected);
}

TEST(HelpText, UsageLineNamesTheProgramAsGiven) {
    EXPECT_EQ(help_text("...").substr(0, 37), "Usage: ... [OPTIONS] [FILTERS...]\n\nOp");
    EXPECT_EQ(help_text("./build/alpha suite").substr(0, 53),
              "Usage: ./build/alpha suite [OPTIONS] [FILTERS...]\n\nOp");
}

}  // namespace
}  // namespace runner
