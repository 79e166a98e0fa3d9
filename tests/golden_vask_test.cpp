/*
 * Checks the building blocks of the golden suite without running the vask tool itself. The
 * settings are read once during static initialisation, standing in for the suite's main, because
 * the path and command helpers depend on them. The tests then pin the derived paths, the settings
 * file, the private home's lifetime, shell quoting and the environment. The registry test reads
 * the case source from disk and compares it with the recorded positions, and the last test catches
 * the failures that the checks raise and compares their messages.
 */
#include "tests/golden_vask.hpp"
#include "snapshot/settings/golden_settings.hpp"
#include "snapshot/tool/shell_word.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

#include "golden/runner/capture.hpp"
#include "golden/runner/failure.hpp"

namespace golden {
namespace {

// The suite's settings, as its main reads them first.
const bool settings_read = std::holds_alternative<Settings>(suite_settings());

TEST(FixturePaths, DeriveFromTheProjectRoot) {
    // Without settings the lines below would have nothing to read, so the test stops here.
    ASSERT_TRUE(settings_read);
    const std::filesystem::path root = settings().project_root;
    // Compares the directories themselves and not their spelling, since the two paths may be
    // written differently.
    EXPECT_TRUE(std::filesystem::equivalent(root, GOLDEN_PROJECT_ROOT)) << root;
    EXPECT_EQ(golden_dir(), root / "tests" / "golden" / "vask");
    EXPECT_EQ(default_tool_path(), root / "target" / "debug" / "vask");
}

TEST(FixturePaths, ForwardSlashesReplaceBackslashesOnly) {
    EXPECT_EQ(forward_slashes("/a/b c/d"), "/a/b c/d");
    EXPECT_EQ(forward_slashes("C:\\x\\y z"), "C:/x/y z");
    // A lone 0xFF byte is not valid UTF-8 and comes out as U+FFFD.
    EXPECT_EQ(forward_slashes("/bad\xFF/name"), "/bad\uFFFD/name");
}

// The path holds a space on purpose, which must go into the JSON unchanged. It has 34 characters,
// so the text has 2 * 34 + 45 = 113.
TEST(SettingsFile, NamesTheToolTwiceAndIsTwiceItsLengthPlus45) {
    const std::string tool = "/root/my project/target/debug/vask";
    const std::string text = settings_text(tool);
    EXPECT_EQ(text, "{\"env\":{\"VASK\":\"/root/my project/target/debug/vask\",\"LIVE\":"
                    "\"/root/my project/target/debug/vask live\"},\"hooks\":{}}");
    EXPECT_EQ(text.size(), 2 * tool.size() + 45);
}

TEST(SetupHome, CreatesOnlyTheSettingsFileAndRemovesTheHomeOnRelease) {
    // Declared outside the block so that the path can still be checked after the home is released
    // at its end.
    std::filesystem::path path;
    {
        const CaseHome home = setup_home();
        path = home.path();
        EXPECT_TRUE(path.filename().string().starts_with(".tmp"));
        std::ifstream file(path / ".zevidi" / "settings.json", std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), {});
        EXPECT_EQ(content, settings_text(forward_slashes(default_tool_path())));
        // The single entry is .zevidi itself, which shows that nothing else was put at the top of
        // the home.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path), {}), 1);
        EXPECT_FALSE(std::filesystem::exists(path / ".zpa"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Pipeline, QuotesTheToolPathOnlyWhenTheShellWouldReadItDifferently) {
    EXPECT_EQ(shell_word("/usr/local/target/debug/vask-1.2_x+y"),
              "/usr/local/target/debug/vask-1.2_x+y");
    EXPECT_EQ(shell_word("/my dir/vask"), "'/my dir/vask'");
    EXPECT_EQ(shell_word("/a;rm -rf x/$(id)`v`"), "'/a;rm -rf x/$(id)`v`'");
    // Inside single quotes the shell has no escape, so the quoting is closed, an escaped quote
    // added and the quoting opened again.
    EXPECT_EQ(shell_word("/it's/vask"), "'/it'\\''s/vask'");

    const platform::Command command = pipeline_command("echo 'msg' | ", " deliver a b", "/h");
    EXPECT_EQ(command.program, "bash");
    ASSERT_EQ(command.arguments.size(), 2u);
    EXPECT_EQ(command.arguments[0], "-c");
    EXPECT_EQ(command.arguments[1],
              "echo 'msg' | " + shell_word(forward_slashes(default_tool_path())) + " deliver a b");
}

// The overrides are compared as a sequence, so a changed order fails as well as a changed value.
TEST(ToolCommand, SetsTheFiveOverridesInOrder) {
    const platform::Command command = tool_command("/tmp/.tmpAbCdEf");
    const std::string tool = forward_slashes(command.program);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"HOME", "/tmp/.tmpAbCdEf"},
        {"USERPROFILE", "/tmp/.tmpAbCdEf"},
        {"ZPA_HOME", "/tmp/.tmpAbCdEf/.zpa"},
        {"VASK", tool},
        {"LIVE", tool + " live"},
    };
    EXPECT_EQ(command.environment_overrides, expected);
    EXPECT_TRUE(command.arguments.empty());
}

TEST(ExitCode, IsMinusOneWithoutAnExitCode) {
    // The raw value is a wait status, which keeps the exit code in its second byte: 3 << 8 is exit
    // code 3, while a plain 9 is signal 9.
    EXPECT_EQ(exit_code_of(platform::ExitStatus{3 << 8}), 3);
    EXPECT_EQ(exit_code_of(platform::ExitStatus{9}), -1);  // ended by SIGKILL
}

// The registry's name spans must follow the definitions in the case source.
TEST(Registry, RecordsTheSpanOfEachCaseNameInItsDefinition) {
    std::ifstream file(std::filesystem::path(GOLDEN_SOURCE_DIR) / "tests" / "golden_vask.cpp");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());

    ASSERT_EQ(registry.size(), 9u);
    std::string_view previous;
    for (const runner::RegistryEntry& entry : registry) {
        // Strictly ascending, which rules out duplicate names too. The first comparison is against
        // an empty view, which sorts before any name.
        EXPECT_LT(previous, entry.name);
        previous = entry.name;
        EXPECT_EQ(entry.source_file, "tests/golden_vask.cpp");
        EXPECT_EQ(entry.kind, runner::EntryKind::integration_test);
        EXPECT_FALSE(entry.ignored);
        ASSERT_GE(entry.start_line, 1u);
        ASSERT_LE(entry.start_line, lines.size());
        const std::string& line = lines[entry.start_line - 1];
        // Columns count from 1 and the end is exclusive. "GOLDEN_CASE(" has 12 characters, so
        // golden_setup starts at column 13 and ends at 25. A definition must therefore start its
        // line and keep the name and the opening brace on it.
        EXPECT_EQ(line.substr(0, entry.start_column - 1), "GOLDEN_CASE(") << entry.name;
        EXPECT_EQ(line.substr(entry.start_column - 1, entry.end_column - entry.start_column),
                  entry.name);
        EXPECT_EQ(line.substr(entry.end_column - 1, 3), ") {") << entry.name;
        EXPECT_EQ(entry.end_line, entry.start_line);
    }
}

// Runs `check` and returns the message of the failure it raises, swallowing its notice.
template <typename Check>
std::string failure_of(Check check) {
    // Must be declared before the capture scope, which refers to it until it is destroyed.
    std::string notice;
    const runner::CaptureScope capture(notice);
    try {
        check();
    } catch (const runner::Failure& failure) {
        return failure.message();
    }
    // A check that raises nothing yields this text, so the caller's comparison fails visibly.
    return "<no failure>";
}

TEST(Checks, RaiseTheirMessages) {
    // The status stands for exit code 1. The last expectation uses it to show that check_started
    // hands back a run that ended with an error code.
    platform::CapturedOutput output{platform::ExitStatus{1 << 8}, platform::OutputBytes("ok\n"), {}};
    EXPECT_EQ(failure_of([&] { check_marker("usage: x\n", "Usage:", "want Usage:, got: "); }),
              "want Usage:, got: usage: x\n");
    // With empty input the message is the prefix alone.
    EXPECT_EQ(failure_of([&] { check_marker("", "READY", "p, got: "); }), "p, got: ");
    EXPECT_EQ(failure_of([&] { check_exists("/nonexistent/ready", "ready.exists()"); }),
              "assertion failed: ready.exists()");
    EXPECT_EQ(failure_of([&] {
                  check_started(platform::OsError(2), "failed to run vask.sh list");
              }),
              "failed to run vask.sh list: " + platform::OsError(2).diagnostic());
    EXPECT_EQ(check_started(std::move(output), "x").standard_output, "ok\n");
}

}  // namespace
}  // namespace golden
