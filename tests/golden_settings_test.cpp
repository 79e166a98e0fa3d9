/*
 * Checks how the workflow's environment variables are read and when they stop a run. The two
 * parsers are tested as plain functions on text, with an empty optional for a refused value. The
 * checks on workflow_refusal and update_workspace need real variables, so they use a fixture that
 * changes the process environment and puts it back after each test.
 */
#include "tests/golden_variables.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace golden {
namespace {

TEST(Switch, TakesTheUsualWordsInAnyCaseAndNothingElse) {
    const std::pair<std::string_view, std::optional<bool>> cases[] = {
        {"1", true},      {"true", true},    {"YES", true},    {"On", true},
        {"", false},      {"0", false},      {"False", false}, {"no", false},
        {"OFF", false},   {"2", std::nullopt}, {" 1", std::nullopt}, {"y", std::nullopt},
        {"enable", std::nullopt}, {"\xff", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_switch(text), value) << text;
}

TEST(ToolTimeout, ReadsPositiveSecondsAsMilliseconds) {
    using std::chrono::milliseconds;
    // Both sides of each border are here: 1000000000 is the largest number of seconds taken and
    // one more is refused, while 0.0001 still gives a millisecond but 0.000 gives no limit.
    const std::pair<std::string_view, std::optional<milliseconds>> cases[] = {
        {"2", milliseconds(2000)},
        {"0.5", milliseconds(500)},
        {"007.250", milliseconds(7250)},
        {"0.0001", milliseconds(1)},  // finer than a millisecond rounds up
        {"1.0009", milliseconds(1001)},
        {"1000000000", milliseconds(1'000'000'000'000)},
        {"1000000001", std::nullopt},
        {"0", std::nullopt},
        {"0.000", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1.", std::nullopt},
        {".5", std::nullopt},
        {"1e3", std::nullopt},
        {" 1", std::nullopt},
        {"1s", std::nullopt},
    };
    for (const auto& [text, limit] : cases) EXPECT_EQ(parse_tool_timeout(text), limit) << text;
}

// Sets variables for one test and restores what was there before.
class Variables : public ::testing::Test {
protected:
    // Notes the old value on each call, even for a name set before in the same test. The name is
    // kept as a pointer, so it must outlive TearDown, as a literal does.
    void set(const char* name, const char* value) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, since the setenv below may invalidate what getenv returned.
            saved_.emplace_back(name, std::string(old));
        } else {
            saved_.emplace_back(name, std::nullopt);
        }
        ::setenv(name, value, 1);
    }
    // Undoes the calls last first: after a variable was set twice, its first entry, the value from
    // before the test, is the one written last.
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first, it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first);
            }
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Each step spoils a variable that workflow_refusal looks at earlier than the one before, so the
// message moves on although the older bad values are still set.
TEST_F(Variables, EveryUnreadableValueIsRefusedWithItsName) {
    EXPECT_EQ(workflow_refusal(), std::nullopt);
    set("GOLDEN_DIFF", "maybe");
    EXPECT_EQ(workflow_refusal(),
              "GOLDEN_DIFF must be 1, true, yes or on, or empty, 0, false, no or off (was `maybe`)");
    set("GOLDEN_UPDATE", "\xff");
    EXPECT_EQ(workflow_refusal(), "GOLDEN_UPDATE must be 1, true, yes or on, or empty, 0, false, "
                                  "no or off (was `\uFFFD`)");
    set("GOLDEN_TOOL_TIMEOUT", "soon");
    EXPECT_EQ(workflow_refusal(), "GOLDEN_TOOL_TIMEOUT must be a positive number of seconds (was "
                                  "`soon`)");
}

TEST_F(Variables, UpdateModeIsRefusedInsideATestSandboxButNotWhereItCanWriteTheWorkspace) {
    set("TEST_SRCDIR", "/sandbox/runfiles");
    set("BUILD_WORKSPACE_DIRECTORY", "");
    // The empty workspace variable counts as unset, so only the missing update switch keeps this
    // from being refused.
    EXPECT_EQ(workflow_refusal(), std::nullopt) << "no update, nothing to refuse";
    set("GOLDEN_UPDATE", "yes");
    const auto refusal = workflow_refusal();
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("bazel run"), std::string::npos) << *refusal;
    EXPECT_EQ(update_workspace(), std::nullopt);

    set("BUILD_WORKSPACE_DIRECTORY", "/home/me/project");
    EXPECT_EQ(workflow_refusal(), std::nullopt);
    EXPECT_EQ(update_workspace(), std::filesystem::path("/home/me/project"));
}

}  // namespace
}  // namespace golden
