/*
 * Checks how environment variables turn into settings and which values are refused. read_from
 * gives read_settings a map as its lookup, so a test sets just the variables it lists, and
 * refusal_of reduces the outcome to the refusal's text. The time limit's parser and the sorting of
 * variable names are called directly. startup_settings stays out of it because it keeps its first
 * result, while these tests need a new read each time.
 */
#include "snapshot/settings/golden_settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace golden {
namespace {

TEST(ToolTimeout, ReadsPositiveSecondsAsMilliseconds) {
    using std::chrono::milliseconds;
    // The upper limit is 1000000000 seconds inclusive; one more gives nothing. A remainder below a
    // millisecond rounds up, so 1.0009 s, which is 1000.9 ms, becomes 1001, and 0.0001 becomes 1
    // instead of a limit of zero. A point needs digits on both sides, which rules out `1.` and
    // `.5`.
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

// The settings read from these variables alone, or the refusal's text.
std::variant<Settings, std::string> read_from(const std::map<std::string, std::string>& variables) {
    // The lookup hands out pointers into the map's own strings, which stay valid because the map
    // outlives the call. A missing name must give nullptr: an unset project root falls back to the
    // default, while one set to nothing is refused.
    return read_settings(
        [&](const char* name) -> const char* {
            const auto found = variables.find(name);
            return found == variables.end() ? nullptr : found->second.c_str();
        },
        {"/built/in/root", "TOOL_BINARY", "//:golden_tool"});
}

// Folds both outcomes into one string, so a test that expects a refusal reports a text mismatch
// when the settings were accepted, where std::get would throw.
std::string refusal_of(const std::map<std::string, std::string>& variables) {
    const auto read = read_from(variables);
    return std::holds_alternative<std::string>(read) ? std::get<std::string>(read) : "";
}

TEST(Settings, AreReadFromTheVariablesAndTheProjectRootIsAnAbsolutePath) {
    const auto read = read_from({{"TOOL_BINARY", "/opt/tool"},
                                 {"GOLDEN_UPDATE", "Yes"},
                                 {"GOLDEN_DIFF", "off"},
                                 {"GOLDEN_KEEP_HOME", "TRUE"},
                                 {"GOLDEN_TOOL_TIMEOUT", "1.5"}});
    ASSERT_TRUE(std::holds_alternative<Settings>(read)) << std::get<std::string>(read);
    const Settings& settings = std::get<Settings>(read);
    EXPECT_TRUE(settings.project_root.is_absolute()) << settings.project_root;
    EXPECT_EQ(settings.tool_override, std::filesystem::path("/opt/tool"));
    EXPECT_TRUE(settings.update);
    EXPECT_FALSE(settings.diff);
    EXPECT_TRUE(settings.keep_home);
    EXPECT_EQ(settings.tool_time_limit, std::chrono::milliseconds(1500));

    // The unusable path is dropped, not refused: a refusal would make std::get throw here.
    const Settings plain = std::get<Settings>(read_from({{"TOOL_BINARY", "\xff"}}));
    EXPECT_EQ(plain.tool_override, std::nullopt) << "a tool path that is not UTF-8 is not taken";
    EXPECT_FALSE(plain.update || plain.diff || plain.keep_home || plain.tool_time_limit);
}

TEST(Settings, TheProjectRootOfTheEnvironmentReplacesTheBuiltOne) {
    const auto root_of = [](const std::map<std::string, std::string>& variables) {
        return std::get<Settings>(read_from(variables)).project_root;
    };
    EXPECT_EQ(root_of({}), std::filesystem::path("/built/in/root"));
    EXPECT_EQ(root_of({{"GOLDEN_PROJECT_ROOT", "/srv/tool"}}), std::filesystem::path("/srv/tool"));
    // `checkout/..` cancels out, so the root has one spelling whichever way it was given.
    EXPECT_EQ(root_of({{"GOLDEN_PROJECT_ROOT", "checkout/../tool"}}),
              std::filesystem::current_path() / "tool");
    // Paths below it are made by appending; a masked root is matched as text.
    EXPECT_EQ(root_of({{"GOLDEN_PROJECT_ROOT", "."}}), std::filesystem::current_path());
    // Paths compare element by element and a trailing slash adds an empty last element, so this
    // holds only if the slash is dropped. The bare `/` below must survive that trimming.
    EXPECT_EQ(root_of({{"GOLDEN_PROJECT_ROOT", "/srv/tool/"}}), std::filesystem::path("/srv/tool"));
    EXPECT_EQ(root_of({{"GOLDEN_PROJECT_ROOT", "/"}}), std::filesystem::path("/"));
}

TEST(Settings, EveryUnreadableValueIsRefusedWithItsName) {
    EXPECT_EQ(refusal_of({{"GOLDEN_PROJECT_ROOT", ""}}),
              "GOLDEN_PROJECT_ROOT is empty; give the project root's path or leave it unset");
    EXPECT_EQ(refusal_of({{"GOLDEN_DIFF", "maybe"}}),
              "GOLDEN_DIFF must be 1, true, yes or on, or empty, 0, false, no or off (was `maybe`)");
    // The byte 0xff is not valid UTF-8, so the message shows the replacement character in its
    // place.
    EXPECT_EQ(refusal_of({{"GOLDEN_UPDATE", "\xff"}}),
              "GOLDEN_UPDATE must be 1, true, yes or on, or empty, 0, false, no or off (was "
              "`\uFFFD`)");
    EXPECT_EQ(refusal_of({{"GOLDEN_KEEP_HOME", "always"}}),
              "GOLDEN_KEEP_HOME must be 1, true, yes or on, or empty, 0, false, no or off (was "
              "`always`)");
    EXPECT_EQ(refusal_of({{"GOLDEN_TOOL_TIMEOUT", "soon"}}),
              "GOLDEN_TOOL_TIMEOUT must be a positive number of seconds (was `soon`)");
}

TEST(Settings, UpdateModeIsRefusedInsideATestSandboxButNotWhereItCanWriteTheWorkspace) {
    std::map<std::string, std::string> variables{{"TEST_SRCDIR", "/sandbox/runfiles"},
                                                 {"BUILD_WORKSPACE_DIRECTORY", ""}};
    EXPECT_EQ(refusal_of(variables), "") << "no update, nothing to refuse";
    variables["GOLDEN_UPDATE"] = "yes";
    EXPECT_NE(refusal_of(variables).find("bazel run"), std::string::npos);

    // TEST_SRCDIR is still set, so it is the named workspace that lifts the refusal.
    variables["BUILD_WORKSPACE_DIRECTORY"] = "/home/me/project";
    const auto read = read_from(variables);
    ASSERT_TRUE(std::holds_alternative<Settings>(read));
    EXPECT_EQ(std::get<Settings>(read).update_workspace, std::filesystem::path("/home/me/project"));
}

TEST(RunnerVariables, AreTheRunnersOwnAndTheToolVariableButNotTheTools) {
    for (const std::string_view name :
         {"GOLDEN_UPDATE", "GOLDEN_TEST_THREADS", "GOLDEN_", "VASK_BINARY", "XML_OUTPUT_FILE",
          "TEST_PREMATURE_EXIT_FILE", "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX",
          "TEST_SHARD_STATUS_FILE", "TESTBRIDGE_TEST_ONLY"}) {
        EXPECT_TRUE(instructs_runner(name, "VASK_BINARY")) << name;
    }
    // Near misses: the GOLDEN_ prefix is case-sensitive and counts only at the start, the tool
    // variable must match in full, and TEST_TMPDIR shows that TEST_ is not a prefix rule.
    for (const std::string_view name : {"HOME", "PATH", "TMPDIR", "TEST_TMPDIR", "NO_COLOR",
                                        "golden_update", "XGOLDEN_UPDATE", "VASK_BINARY2", "VASK"}) {
        EXPECT_FALSE(instructs_runner(name, "VASK_BINARY")) << name;
    }
}

}  // namespace
}  // namespace golden
