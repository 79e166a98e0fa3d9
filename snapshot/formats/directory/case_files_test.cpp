#include "snapshot/formats/directory/case_files.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace golden {
namespace {

using namespace std::string_view_literals;
using Runs = std::vector<Arguments>;
using Texts = std::vector<std::string>;

// Reduces a reader's result to its problem, so that readers with different value types can be
// compared through one type. The parsed value is dropped: std::nullopt says only that the text was
// accepted.
template <typename Value>
std::optional<FileProblem> problem_of(const std::variant<Value, FileProblem>& parsed) {
    if (const auto* problem = std::get_if<FileProblem>(&parsed)) return *problem;
    return std::nullopt;
}

TEST(CaseFiles, EveryReaderRefusesALineEndingInACarriageReturn) {
    using Reader = std::function<std::optional<FileProblem>(std::string_view)>;
    // The lambdas give the readers one signature. Each string beside them is a line that its
    // reader accepts, so the carriage return is the only thing left to refuse.
    const std::pair<Reader, std::string> readers[] = {
        {[](std::string_view text) { return problem_of(parse_lines(text)); }, "text"},
        {[](std::string_view text) { return problem_of(parse_args(text)); }, "list"},
        {[](std::string_view text) { return problem_of(parse_env(text)); }, "A=1"},
        {[](std::string_view text) { return problem_of(parse_redactions(text)); }, "[ID] x"},
        {[](std::string_view text) { return problem_of(parse_requires(text)); }, "program sh"},
    };
    const FileProblem refused{
        2, "the line ends with a carriage return: save the file with plain line feeds"};
    for (const auto& [read, good] : readers) {
        EXPECT_EQ(read(good + "\n" + good + "\r\n" + good + "\n"), refused) << good;
        EXPECT_EQ(read(good + "\n" + good + "\r"), refused) << good;  // without a last line feed
        // The second line is a lone carriage return. `env`, `redactions` and `requires` refuse an
        // empty line with messages of their own, so the carriage return has to be noticed before
        // the line is taken apart.
        EXPECT_EQ(read(good + "\n\r\n"), refused) << good;
        // Only at the end: within a line it is one more byte of the value.
        EXPECT_EQ(read(good + "\n" + good + "\rx\n"), std::nullopt) << good;
    }
    // The loop shows only that such a line is accepted; this shows that the byte is also kept in
    // the text.
    EXPECT_EQ(parse_lines("a\rb\n"), (std::variant<Texts, FileProblem>(Texts{"a\rb"})));
}

TEST(LinesFile, ReadsPlainLinesAsTheyStandAndQuotedLinesAsJsonStrings) {
    // An empty file holds no texts, while an empty line between two line feeds is an empty text.
    // In the escape row, the surrogate pair combines as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600,
    // which is the four bytes F0 9F 98 80 in UTF-8. The last row shows that `---` means nothing
    // special to parse_lines; only parse_args separates runs by it.
    const std::pair<std::string_view, Texts> cases[] = {
        {"", {}},
        {"plain\n\n x \"y\" \\n\n", {"plain", "", " x \"y\" \\n"}},
        {"last", {"last"}},
        {"\"\"\n\"\\\"quoted\\\"\"\n", {"", "\"quoted\""}},
        {R"("a\nb\r\tc\\d\/e\bf\fg")", {"a\nb\r\tc\\d/e\bf\fg"}},
        {R"("\u0041\u00e9\u20AC\ud83d\ude00")", {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}},
        {R"("\u0001\u001F")", {"\x01\x1F"}},
        {"\"\xFF\xC3\"\n\xFE\n", {"\xFF\xC3", "\xFE"}},  // bytes that are no UTF-8 stay
        {"\"---\"\n---\n", {"---", "---"}},
    };
    for (const auto& [file, texts] : cases) {
        const auto parsed = parse_lines(file);
        // An ASSERT, since std::get on a refused file would throw instead of reporting which file
        // failed.
        ASSERT_TRUE(std::holds_alternative<Texts>(parsed)) << file;
        EXPECT_EQ(std::get<Texts>(parsed), texts) << file;
    }
}

TEST(LinesFile, RefusesAJsonLineThatIsNotExactlyOneStringWithoutNul) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"(")", "the JSON string is not closed"},
        {R"("abc)", "the JSON string is not closed"},
        {R"("abc\")", "the JSON string is not closed"},
        {R"("ab\)", "the JSON string is not closed"},
        {R"("a" )", "text after the JSON string's closing quote"},
        {R"("a""b")", "text after the JSON string's closing quote"},
        {R"("\q")", "unknown escape \\q in the JSON string"},
        {R"("\x41")", "unknown escape \\x in the JSON string"},
        {"\"\\\x01\"", "unknown escape in the JSON string: a backslash before byte 0x01"},
        {"\"\\\xC3\xA9\"", "unknown escape in the JSON string: a backslash before byte 0xc3"},
        {R"("\u12")", "\\u without four hex digits after it in the JSON string"},
        {R"("\u12g4")", "\\u without four hex digits after it in the JSON string"},
        {R"("\u0000")", "\\u0000 in the JSON string: a text cannot hold a NUL byte"},
        {R"("\ud800")", "a lone surrogate \\ud800 in the JSON string"},
        {R"("\uD83Dx")", "a lone surrogate \\uD83D in the JSON string"},
        {R"("\ud83d\u0041")", "a lone surrogate \\ud83d in the JSON string"},
        {R"("\ude00\ud83d")", "a lone surrogate \\ude00 in the JSON string"},
        {"\"a\tb\"", "a raw control character (byte 0x09) in the JSON string: write it as an "
                     "escape"},
        {"\"a\rb\"", "a raw control character (byte 0x0d) in the JSON string: write it as an "
                     "escape"},
        {"\"a\0\""sv, "a text cannot hold a NUL byte"},
        {"a\0b"sv, "a text cannot hold a NUL byte"},
    };
    for (const auto& [line, problem] : cases) {
        // The good line after the bad one shows that an unclosed string ends with its own line and
        // does not run on into the next. Building the string from the view keeps embedded NUL
        // bytes, as the view carries its length.
        const std::string file = "fine\n" + std::string(line) + "\nfine\n";
        EXPECT_EQ(problem_of(parse_lines(file)), (FileProblem{2, std::string(problem)})) << line;
    }
}

TEST(LineFor, WritesATextAsItStandsUnlessItWouldReadBackAsAnother) {
    // Only a quote at the start, a line feed anywhere or a carriage return at the end calls for a
    // JSON string; a backslash, a tab or a quote elsewhere does not. Once quoted, control
    // characters below 0x20 are escaped, while 0x7F and the bytes of UTF-8 sequences stay raw.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"plain \\n text \"", "plain \\n text \""},
        {"a\rb\t\xFF", "a\rb\t\xFF"},
        {"\"quoted\"", R"("\"quoted\"")"},
        {"two\nlines", R"("two\nlines")"},
        {"crlf\r", R"("crlf\r")"},
        {"\n\\\t\x01\x1F\x7F\xC3\xA9", "\"\\n\\\\\\t\\u0001\\u001f\x7F\xC3\xA9\""},
    };
    for (const auto& [text, line] : cases) EXPECT_EQ(line_for(text), line) << text;
}

TEST(LineFor, ReadsBackAsTheSameTextForAnyBytesButNul) {
    // Starts at 1 because a text with a NUL byte has no line that reads back. The result contains
    // a line feed, so it is written as a JSON string.
    std::string every_byte;
    for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    const std::string texts[] = {
        every_byte, "\"" + every_byte, every_byte + "\r", "\n", "\r", "\"", "\\", "---", "\r\n",
        "\xED\xA0\x80",  // a surrogate's bytes, which no JSON escape writes
    };
    std::string file;
    for (const std::string& text : texts) {
        const std::string line = line_for(text);
        // A raw line feed would split the text into two lines and shift every text after it.
        EXPECT_EQ(line.find('\n'), std::string::npos) << text;
        file += line + "\n";
    }
    // All lines are read as one file, so this also checks the number and the order of the texts.
    EXPECT_EQ(parse_lines(file), (std::variant<Texts, FileProblem>(Texts(
                                     std::begin(texts), std::end(texts)))));
}

TEST(ArgsFile, GivesOneArgumentALineAndARunPerSeparator) {
    // Each separator starts another run, even when nothing stands around it: `---` alone gives two
    // runs without arguments. The separator must be the exact line, so ` ---` and `--- ` are
    // arguments. An empty line is an empty argument, which is why the fourth row ends with one.
    const std::pair<std::string_view, Runs> cases[] = {
        {"", {{}}},
        {"list\n", {{"list"}}},
        {"list", {{"list"}}},  // the last line feed is optional
        {"setup\nx y\n\n", {{"setup", "x y", ""}}},
        {"setup\nid\n---\nstop\nid\n", {{"setup", "id"}, {"stop", "id"}}},
        {"---\n", {{}, {}}},
        {" ---\n--- \n", {{" ---", "--- "}}},
        {"\"---\"\n---\n\"two\\nlines\"\n\"\"\n", {{"---"}, {"two\nlines", ""}}},
    };
    for (const auto& [text, runs] : cases) {
        const auto parsed = parse_args(text);
        ASSERT_TRUE(std::holds_alternative<Runs>(parsed)) << text;
        EXPECT_EQ(std::get<Runs>(parsed), runs) << text;
    }
    // The NUL message speaks of an argument here, where parse_lines speaks of a text.
    EXPECT_EQ(problem_of(parse_args("a\nb\0c\n"sv)),
              (FileProblem{2, "an argument cannot hold a NUL byte"}));
    EXPECT_EQ(problem_of(parse_args("a\n---\n\"\\u0000\"\n")),
              (FileProblem{3, "\\u0000 in the JSON string: an argument cannot hold a NUL byte"}));
    EXPECT_EQ(problem_of(parse_args("a\n\"b\n")),
              (FileProblem{2, "the JSON string is not closed"}));
}

TEST(EnvFile, SetsAndRemovesVariablesAndRefusesAnythingElseWithItsLine) {
    // The name ends at the first `=`, so `_b2=x=y` has the value `x=y`. `EMPTY=` sets an empty
    // value, whereas `GONE` has no value at all and removes the variable.
    const auto parsed = parse_env("A=1\n_b2=x=y\nEMPTY=\nGONE\nQ=\"a\\n\"\n");
    ASSERT_TRUE(std::holds_alternative<EnvironmentLines>(parsed));
    EXPECT_EQ(std::get<EnvironmentLines>(parsed),
              (EnvironmentLines{{"A", "1"},
                                {"_b2", "x=y"},
                                {"EMPTY", ""},
                                {"GONE", std::nullopt},
                                {"Q", "\"a\\n\""}}));  // values are not JSON
    // The name rule holds with and without a value, and an empty line fails as a line without a
    // name. A NUL byte in a name breaks the same rule, so it gets this message and not the one for
    // values.
    for (const std::string_view bad :
         {"A=1\n=x\n"sv, "A=1\n1A=x\n"sv, "A=1\nA B=x\n"sv, "A=1\n\n"sv, "A=1\n1A\n"sv,
          "A=1\nA B\n"sv, "A=1\nA\0\n"sv}) {
        EXPECT_EQ(problem_of(parse_env(bad)),
                  (FileProblem{2, "expected NAME=VALUE or NAME, with a NAME of letters, digits "
                                  "and _ that does not start with a digit"}))
            << bad;
    }
    EXPECT_EQ(problem_of(parse_env("A=\0\n"sv)), (FileProblem{1, "a value cannot hold a NUL byte"}));
}

TEST(RedactionsFile, GivesTokensWithTheirPatternsAndRefusesAnythingElseWithItsLine) {
    // The token keeps its brackets. The pattern is everything after the space that follows them,
    // so it may contain spaces itself.
    const auto parsed = parse_redactions("[ID] [0-9a-f]{8}\n[TIME] \\d+ ms\n");
    ASSERT_TRUE(std::holds_alternative<std::vector<RedactionLine>>(parsed));
    EXPECT_EQ(std::get<std::vector<RedactionLine>>(parsed),
              (std::vector<RedactionLine>{{"[ID]", "[0-9a-f]{8}"}, {"[TIME]", "\\d+ ms"}}));
    // In order: no bracket, an empty token, no space after the token, an empty pattern, an
    // unclosed bracket and an empty line. Only the line number is checked, which leaves the
    // wording of the message open.
    for (const std::string_view bad : {"[ID] x\nID x\n", "[ID] x\n[] x\n", "[ID] x\n[ID]x\n",
                                       "[ID] x\n[ID] \n", "[ID] x\n[ID\n", "[ID] x\n\n"}) {
        const auto refused = parse_redactions(bad);
        ASSERT_TRUE(std::holds_alternative<FileProblem>(refused)) << bad;
        EXPECT_EQ(std::get<FileProblem>(refused).line, 2u) << bad;
    }
}

TEST(RequiresFile, GivesProgramsAndVariablesAndRefusesAnythingElseWithItsLine) {
    using Kind = Requirement::Kind;
    // One space ends the keyword; a second one already belongs to the program's name, as does a
    // byte that is not UTF-8.
    const auto parsed = parse_requires("program git\nvariable HOME\nprogram  my tool\xFF\n");
    ASSERT_TRUE(std::holds_alternative<std::vector<Requirement>>(parsed));
    EXPECT_EQ(std::get<std::vector<Requirement>>(parsed),
              (std::vector<Requirement>{{Kind::program, "git"},
                                        {Kind::variable, "HOME"},
                                        {Kind::program, " my tool\xFF"}}));
    const std::string either = "expected `program NAME` or `variable NAME`, one requirement a line";
    const std::string variable = "expected `variable NAME`, with a NAME of letters, digits and _ "
                                 "that does not start with a digit";
    // The keyword must match exactly and be followed by a space, otherwise the message offers both
    // forms. After `variable ` the kind is settled, so a bad or empty name gets the narrower
    // message; `program ` with nothing after it still gets the general one.
    const std::pair<std::string_view, std::string> cases[] = {
        {"", either},
        {"program", either},
        {"program ", either},
        {"programs git", either},
        {"Program git", either},
        {"program\tgit", either},
        {"variable", either},
        {"library ssl", either},
        {"variable ", variable},
        {"variable 1A", variable},
        {"variable A B", variable},
        {"variable A=1", variable},
        {"program a\0b"sv, "a program's name cannot hold a NUL byte"},
    };
    for (const auto& [line, problem] : cases) {
        const std::string file = "program sh\n" + std::string(line) + "\n";
        EXPECT_EQ(problem_of(parse_requires(file)), (FileProblem{2, problem})) << line;
    }
}

}  // namespace
}  // namespace golden
