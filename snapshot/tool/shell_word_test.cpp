/*
 * Checks quoting in two ways: a table compares words with their exact spelling, and two further
 * cases let a real bash run the produced line and compare what comes out. Those two need `bash`
 * and `sh` to be installed.
 */
#include "snapshot/tool/shell_word.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "golden/platform/process.hpp"
#include "golden/platform/temp_dir.hpp"

namespace golden {
namespace {

TEST(ShellWord, KeepsPrintableTextInSingleQuotesAndEscapesEveryOtherByte) {
    // The words are C++ literals, so each backslash is doubled here: a line feed, byte 10, is
    // octal 012, and the shell sees `$'a\012b'`.
    const std::pair<std::string, std::string> words[] = {
        // text, word
        {"/usr/bin/tool-1.2_x+y", "/usr/bin/tool-1.2_x+y"},
        {"", "''"},
        {"a b$(id)`v`", "'a b$(id)`v`'"},
        {"it's", "'it'\\''s'"},
        {"caf\xC3\xA9 \xC2\xA0", "'caf\xC3\xA9 \xC2\xA0'"},
        {"a\nb", "$'a\\012b'"},
        {"\x1B[0m", "$'\\033[0m'"},
        {"it's \\ \x7F", "$'it\\'s \\\\ \\177'"},
        // Three digits always: the digit after the escape stays a digit.
        {"\x01" "7", "$'\\0017'"},
        {"caf\xC3\xA9\xFF", "$'caf\xC3\xA9\\377'"},
        // A C1 control, a surrogate and a cut sequence, byte by byte.
        {"\xC2\x85", "$'\\302\\205'"},
        {"\xED\xA0\x80", "$'\\355\\240\\200'"},
        {"\xE2\x82" "a", "$'\\342\\202a'"},
    };
    for (const auto& [text, word] : words) {
        EXPECT_EQ(shell_word(text), word) << testing::PrintToString(text);
    }
}

// What bash makes of a line is the proof: each argument must come back byte for byte.
TEST(ShellLine, BashRunsTheSameArguments) {
    // Each would change if quoting slipped: an empty argument would vanish, `*` and `~` would
    // expand, and `$HOME` would be replaced.
    const std::vector<std::string> arguments = {
        "\xFF\xFE",   "a\nb",          "\x1B[31mred", "it's",         "back\\slash",
        "",           "$HOME `id` !x", "caf\xC3\xA9", "\xC2\x85",     "\x01" "7",
        "\t\r\x7F",   "\xED\xA0\x80",  "\xE2\x82",    "' \\' \xFF \\", "*",
        "~",          "-n",
    };
    platform::Command print{"printf"};
    // printf reuses its format for each argument and ends each with a NUL, which no argument can
    // hold, so the output shows where one stops and the next starts.
    print.arg("%s\\0");
    for (const std::string& argument : arguments) print.arg(argument);
    const platform::Command bash{"bash", {"-c", shell_line(print)}};
    const auto ran = platform::run_to_completion(bash);
    ASSERT_TRUE(std::holds_alternative<platform::CapturedOutput>(ran));
    const auto& output = std::get<platform::CapturedOutput>(ran);
    EXPECT_EQ(output.status.code(), 0) << output.standard_error.view();
    std::string expected;
    for (const std::string& argument : arguments) expected.append(argument).push_back('\0');
    EXPECT_EQ(output.standard_output.view(), expected) << shell_line(print);
}

// A run in another directory without some variables reads back as the same run.
TEST(ShellLine, BashStartsInTheWorkingDirectoryWithoutTheRemovedVariables) {
    const auto directory = std::get<platform::TempDir>(platform::TempDir::create());
    // The space and the quote make the directory itself need quoting after `cd`.
    const std::filesystem::path start = directory.path() / "it's here";
    std::filesystem::create_directory(start);
    // `${LINE_GONE-unset}` gives `unset` only when the variable is missing, not when it is empty.
    // `pwd -P` resolves symbolic links, so the expected path is canonical too.
    platform::Command show{"sh", {"-c", "pwd -P; echo \"${LINE_GONE-unset} $LINE_SET\""}};
    show.working_directory = start.string();
    show.removed_variables = {"LINE_GONE"};
    show.environment_overrides = {{"LINE_SET", "x y"}};
    // The outer bash is given LINE_GONE, so the expected `unset` shows that `env -u` in the line
    // took it away.
    const platform::Command bash{"bash", {"-c", shell_line(show)}, {{"LINE_GONE", "present"}}};
    const auto ran = platform::run_to_completion(bash);
    ASSERT_TRUE(std::holds_alternative<platform::CapturedOutput>(ran));
    const auto& output = std::get<platform::CapturedOutput>(ran);
    EXPECT_EQ(output.standard_output.view(),
              std::filesystem::canonical(start).string() + "\nunset x y\n")
        << shell_line(show) << output.standard_error.view();
}

}  // namespace
}  // namespace golden
