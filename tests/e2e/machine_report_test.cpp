// The event stream and the XML report of the built suite, read back by real parsers.

#include <algorithm>

#include "tests/e2e/e2e_support.hpp"

namespace e2e {
namespace {

// Runs the suite in its JSON and JUnit formats and checks what jq and xmllint read back from the
// output, next to exact comparisons of the raw text. The fixture's helpers put the output in a
// scratch file and hand it to a parser, so a test sees decoded values rather than the suite's own
// escaping. The tests go from a passing run and a listing to XML counts and a failing case whose
// message is full of bytes that are hard to quote. Counts such as 9 cases and 20 events are
// written out, so adding a case to the suite means changing them here.
const Environment bootstrap = {{"GOLDEN_BOOTSTRAP", "1"}};

// The format options go in front of the caller's: `machine("json", {"--list"})` gives `-Z
// unstable-options --format json --list`.
std::vector<std::string> machine(std::string_view format, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-Z", "unstable-options", "--format", std::string(format)});
    return arguments;
}

// The empty text is found in every line, so nothing is filtered out.
std::vector<std::string> lines_of(const std::string& text) { return lines_with(text, ""); }

class MachineReport : public FixtureSuite {
protected:
    // The parsers are looked up before each test; a failed ASSERT here makes GoogleTest skip the
    // test body, so a missing tool shows up as its package name and not as a parse error.
    void SetUp() override {
        FixtureSuite::SetUp();
        const std::pair<const char*, const char*> parsers[] = {{"jq", "jq"},
                                                               {"xmllint", "libxml2-utils"}};
        for (const auto& [program, package] : parsers) {
            // bash takes the first word after the script as `$0`, which keeps the program name out
            // of the script text.
            ASSERT_EQ(run("bash", {"-c", "command -v \"$0\"", program}).status, 0)
                << program << " is missing: install the package " << package;
        }
    }

    // Runs `program` with `arguments` and then a file holding `content`.
    Result run_on(const std::string& program, std::vector<std::string> arguments,
                  const std::string& content) {
        // Each call uses the same path, so one call's input replaces the last one's.
        const fs::path file = scratch() / "input";
        write_file(file, content);
        // Both tools take their input file after the filter or expression, hence last.
        arguments.push_back(file.string());
        return run(program, std::move(arguments));
    }

    // Each line of an event stream parsed on its own, written as its keys with their value types.
    std::vector<std::string> parsed_lines(const std::string& events) {
        // With `-R` jq takes each line as a plain string and `fromjson` parses it alone, so an
        // event broken over two lines fails here, where jq's normal reading would accept it.
        // `to_entries` keeps the keys in document order, which lets callers check field order too.
        const Result parsed =
            run_on("jq", {"-c", "-R", "fromjson | to_entries | map(.key + \":\" + (.value | type))"},
                   events);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_EQ(parsed.status, 0) << parsed.err << events;
        return lines_of(parsed.out);
    }

    // The string value of `expression` in the XML document `report`.
    std::string xpath(const std::string& report, const std::string& expression) {
        const Result value = run_on("xmllint", {"--xpath", expression}, report);
        EXPECT_EQ(value.status, 0) << value.err;
        // With no output at all, `size() - 1` wraps to the largest value and `substr` still gives
        // an empty string.
        return value.out.substr(0, value.out.size() - 1);  // xmllint ends it with a line feed
    }

    void expect_well_formed(const std::string& report) {
        const Result checked = run_on("xmllint", {"--noout"}, report);
        EXPECT_EQ(checked.status, 0) << checked.err << report;
        EXPECT_EQ(checked.err, "");
        // Searching backwards from position 0 can match only there, so this is a prefix test.
        EXPECT_EQ(report.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>", 0), 0u);
        // The first line feed must also be the last character, so those inside case output have to
        // be written in an escaped form.
        EXPECT_EQ(report.find('\n'), report.size() - 1) << "one line feed, at the end";
    }
};

// These shapes are spelled as `jq -c` prints them, so they compare as plain strings. The order
// matters: a case's start has `event` before `name`, its result the reverse.
const std::string run_start_keys = R"(["type:string","event:string","test_count:number"])";
const std::string case_start_keys = R"(["type:string","event:string","name:string"])";
const std::string case_result_keys = R"(["type:string","name:string","event:string"])";
const std::string run_finish_keys =
    R"(["type:string","event:string","passed:number","failed:number","ignored:number",)"
    R"("measured:number","filtered_out:number","exec_time:number"])";

TEST_F(MachineReport, EveryEventOfARunIsOneJsonLineWithItsFieldsInOrder) {
    // One test thread keeps each case's start directly before its result; with more, the events of
    // different cases could interleave.
    const Result result = suite(machine("json", {"--test-threads", "1"}), bootstrap);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");

    std::vector<std::string> keys = {run_start_keys};
    for (std::size_t i = 0; i < all_cases.size(); ++i) {
        keys.insert(keys.end(), {case_start_keys, case_result_keys});
    }
    keys.push_back(run_finish_keys);
    EXPECT_EQ(parsed_lines(result.out), keys);

    const std::vector<std::string> lines = lines_of(result.out);
    // One start, two events for each of 9 cases and one finish make 20. This is an ASSERT because
    // the lines are indexed below.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], R"({ "type": "suite", "event": "started", "test_count": 9 })");
    EXPECT_EQ(lines[1],
              R"({ "type": "test", "event": "started", "name": "golden_cleanup_session_empty" })");
    EXPECT_EQ(lines[2],
              R"({ "type": "test", "name": "golden_cleanup_session_empty", "event": "ok" })");
    // The time has no needless zeros: `0`, `0.5` and `12.034` match, while `01`, `0.50` and `1.`
    // do not.
    const std::regex finish(
        R"(\{ "type": "suite", "event": "ok", "passed": 9, "failed": 0, "ignored": 0, )"
        R"("measured": 0, "filtered_out": 0, "exec_time": (0|[1-9][0-9]*)(\.[0-9]*[1-9])? \})");
    EXPECT_TRUE(std::regex_match(lines[19], finish)) << lines[19];
}

TEST_F(MachineReport, AJsonListingNamesEachCaseAndItsSourceSpan) {
    // Each case's name span is where its definition names it in the case source.
    const std::vector<std::string> source =
        lines_of(read_file(fs::path(SOURCE_DIR) / "tests/golden_vask.cpp"));
    std::string expected = "{ \"type\": \"suite\", \"event\": \"discovery\" }\n";
    // Pins the literal itself: 41 characters and the line feed.
    ASSERT_EQ(expected.size(), 42u);
    for (std::string_view name : all_cases) {
        // The whole source line must equal this, so a definition that is indented or has a
        // trailing comment is not found.
        const std::string definition = "GOLDEN_CASE(" + std::string(name) + ") {";
        const auto at = std::find(source.begin(), source.end(), definition);
        ASSERT_NE(at, source.end()) << definition;
        const std::string line = std::to_string(at - source.begin() + 1);
        // `GOLDEN_CASE(` is 12 characters long, so the name starts at column 13, counted from 1.
        // The end column is one past the name: `golden_setup`, with 12 characters, ends at 25.
        expected += "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"" + std::string(name) +
                    "\", \"ignore\": false, \"ignore_message\": \"\", \"source_path\": "
                    "\"tests/golden_vask.cpp\", \"start_line\": " + line + ", \"start_col\": 13, "
                    "\"end_line\": " + line + ", \"end_col\": " + std::to_string(13 + name.size()) +
                    " }\n";
    }
    expected += "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 9, \"benchmarks\": 0, "
                "\"total\": 9, \"ignored\": 0 }\n";

    const Result listing = suite(machine("json", {"--list"}), bootstrap);
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out, expected);
    std::vector<std::string> keys = {R"(["type:string","event:string"])"};
    keys.insert(keys.end(), 9,
                R"(["type:string","event:string","name:string","ignore:boolean",)"
                R"("ignore_message:string","source_path:string","start_line:number",)"
                R"("start_col:number","end_line:number","end_col:number"])");
    keys.push_back(R"(["type:string","event:string","tests:number","benchmarks:number",)"
                   R"("total:number","ignored:number"])");
    EXPECT_EQ(parsed_lines(listing.out), keys);

    // The XML report has no listing form: it lists as a person reads it.
    const Result junit = suite(machine("junit", {"--list"}), bootstrap);
    EXPECT_EQ(junit.status, 0);
    EXPECT_EQ(junit.out, suite({"--list"}).out);
}

struct XmlRun {
    std::vector<std::string> arguments;
    std::string counts;  // testcases/tests/skipped/failures
};

TEST_F(MachineReport, TheXmlReportIsWellFormed) {
    // Under `--bench` the 9 cases count as tests and as skipped but get no `testcase` element,
    // which is why the first two numbers differ.
    const XmlRun runs[] = {
        {{}, "9/9/0/0"},
        {{"--bench"}, "0/9/9/0"},
        {{"--ignored"}, "0/0/0/0"},
    };
    for (const XmlRun& xml : runs) {
        SCOPED_TRACE(::testing::PrintToString(xml.arguments));
        const Result result = suite(machine("junit", xml.arguments), bootstrap);
        EXPECT_EQ(result.status, 0);
        expect_well_formed(result.out);
        // Joining the four counts into one string makes a mismatch show them all together.
        EXPECT_EQ(xpath(result.out, "concat(count(//testcase), '/', //testsuite/@tests, '/', "
                                    "//testsuite/@skipped, '/', //testsuite/@failures)"),
                  xml.counts);
    }
}

// Standard error of the fake tool, which the failure message of golden_stop_nonexistent quotes.
const std::string awkward_stderr = std::string("q\"' ]]> <? \x1b") + '\0' +
                                   "\x0b\t\r\xff\xfe a<![CDATA[]]>b <![CDATA[\nend";

// The case output of golden_stop_nonexistent, normalised, with its quote of `quoted`.
std::string stop_nonexistent_output(const std::string& quoted) {
    // TID, L, C stand where the real output has varying numbers, so compare this only with text
    // passed through `normalised`.
    return "\nthread 'golden_stop_nonexistent' (TID) panicked at tests/golden_vask.cpp:L:C:\n"
           "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: " + quoted +
           "\nnote: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";
}

TEST_F(MachineReport, AwkwardCaseOutputReadsBackFromBothReports) {
    // Must print the same bytes as `awkward_stderr`; the quote is written `\x27` because a bare
    // one would end the shell's quoting. The tool exits with 0, so it is the missing
    // `STOPPED:nosuchid` that the case reports.
    fake_tool_for("stop nosuchid",
                  R"(printf 'q"\x27 ]]> <? \x1b\x00\x0b\t\r\xff\xfe a<![CDATA[]]>b <![CDATA[\nend' >&2
                     exit 0)");
    const std::string replacement = "\xEF\xBF\xBD\xEF\xBF\xBD";  // for the ill-formed \xff\xfe

    const Result events = suite(machine("json", {}), bootstrap);
    EXPECT_EQ(events.status, 101);
    EXPECT_EQ(parsed_lines(events.out).size(), 20u);
    // `select(.stdout)` drops events without output, and `-j` joins the rest with no separator, so
    // output on a second event would break the comparison below.
    const Result quoted = run_on("jq", {"-j", "-R", "fromjson | select(.stdout) | .name, .stdout"},
                                 events.out);
    std::string decoded = awkward_stderr;
    // Each of the two bad bytes becomes its own U+FFFD, so two bytes grow to six.
    decoded.replace(decoded.find("\xff\xfe"), 2, replacement);
    EXPECT_EQ(normalised(quoted.out),
              "golden_stop_nonexistent" + stop_nonexistent_output(decoded));
    EXPECT_NE(events.out.find(R"({ "type": "suite", "event": "failed", "passed": 8, "failed": 1, )"),
              std::string::npos);

    const Result report = suite(machine("junit", {}), bootstrap);
    EXPECT_EQ(report.status, 101);
    expect_well_formed(report.out);
    // XML cannot hold C0 controls other than tab, line feed and carriage return at all: they read
    // back as their control pictures.
    std::string pictured = decoded;
    // A picture's code point is U+2400 plus the control's value: 0x1b becomes U+241B, encoded as
    // E2 90 9B.
    const std::pair<char, const char*> pictures[] = {
        {'\x1b', "\xE2\x90\x9B"}, {'\0', "\xE2\x90\x80"}, {'\x0b', "\xE2\x90\x8B"}};
    for (const auto& [control, picture] : pictures) {
        // Each control occurs once in the text, so one replacement is enough.
        pictured.replace(pictured.find(control), 1, picture);
    }
    const std::string testcase = "//testcase[@name='golden_stop_nonexistent']";
    // An XML parser turns a raw carriage return into a line feed, so the `\r` survives only if
    // written as a character reference.
    EXPECT_EQ(normalised(xpath(report.out, "string(" + testcase + "/system-out)")),
              stop_nonexistent_output(pictured));
    EXPECT_EQ(xpath(report.out, "concat(count(//testcase), '/', count(//failure), '/', " +
                                    testcase + "/failure/@type, '/', //testsuite/@failures)"),
              "9/1/assert/1");
}

}  // namespace
}  // namespace e2e
