/*
 * Runs the command-line parser over tables of argument lists and environments and compares the
 * complete outcome: a configuration, a help request, the exact error text, or the message of a
 * stop. An accepted line is described as a change to the default configuration, and the two are
 * compared field by field, so a setting that moves by accident is noticed too. Refusals are
 * matched word for word, and a good number of rows contain two mistakes in order to fix which one
 * is reported. Stops arrive as exceptions and not as returned errors, so they have a table and a
 * helper of their own.
 */
#include "runner/cli/cli.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "runner/capture.hpp"
#include "runner/failure.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;

// These environments live at namespace scope because the accepted and refused rows keep only a
// reference to them.
const FixedEnvironment no_variables;
// An empty value is enough, because the -Z switch asks only whether the variable can be read.
const FixedEnvironment bootstrap{{"GOLDEN_BOOTSTRAP", ""}};
// The byte 0xff cannot occur in UTF-8, so the variable is set but yields no text. The -Z switch is
// then refused as if the variable were missing.
const FixedEnvironment bootstrap_not_utf8{{"GOLDEN_BOOTSTRAP", "\xff"}};
// The same invalid byte after a readable start. Here the variable must lead to an error and must
// not pass as unset, because the run would then lose its filter.
const FixedEnvironment engine_filter_not_utf8{{"TESTBRIDGE_TEST_ONLY", "golden_\xff"}};
// A word that is on neither the list for on nor the list for off.
const FixedEnvironment require_match_maybe{{"GOLDEN_REQUIRE_MATCH", "maybe"}};
// A newline and an escape character inside the value. The expected message spells them as \n and
// \x1b, so the error stays on one line and sends no raw control byte to a terminal.
const FixedEnvironment require_match_two_lines{{"GOLDEN_REQUIRE_MATCH", "1\n\x1b"}};
const FixedEnvironment require_match_not_utf8{{"GOLDEN_REQUIRE_MATCH", "\xff"}};
// The common start of the messages about this variable. Each row adds the offending value in
// backquotes, or the words "not valid UTF-8", and the closing parenthesis.
const std::string require_match_words =
    "GOLDEN_REQUIRE_MATCH must be 1, true, yes or on, or empty, 0, false, no or off (was ";

// The brackets make empty arguments visible in a failure report: the arguments "-" and "" come out
// as "[-] [] ".
std::string describe(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += "[" + argument + "] ";
    return text;
}

// Parses with the runner's failure notices kept out of the test output.
ParseOutcome parse(const std::vector<std::string>& arguments, const Environment& environment) {
    std::string captured;
    // Declared after the string it writes to, so it is destroyed first. As a local object it also
    // ends the capture when parsing leaves by an exception.
    CaptureScope scope(captured);
    return parse_command_line(arguments, environment);
}

// The message of the stop that parsing causes, or nothing when it does not stop.
std::optional<std::string> stop_message(const std::vector<std::string>& arguments,
                                        const Environment& environment) {
    // Only a Failure counts as a stop. Any other exception passes through and fails the test, and
    // the parse result itself is of no interest here.
    try {
        parse(arguments, environment);
    } catch (const Failure& failure) {
        return failure.message();
    }
    return std::nullopt;
}

void expect_same_limits(const TimeThreshold& actual, const TimeThreshold& expected) {
    EXPECT_EQ(actual.warn, expected.warn);
    EXPECT_EQ(actual.critical, expected.critical);
}

// Compares the fields one by one with EXPECT, so a single run lists every plain field that
// differs. A field added to RunConfiguration has to be added here as well, or a wrong value in it
// goes unnoticed in all the tables that rely on this function.
void expect_same(const RunConfiguration& actual, const RunConfiguration& expected) {
    EXPECT_EQ(actual.list_only, expected.list_only);
    EXPECT_EQ(actual.filters, expected.filters);
    EXPECT_EQ(actual.exact, expected.exact);
    EXPECT_EQ(actual.require_match, expected.require_match);
    EXPECT_EQ(actual.skip_filters, expected.skip_filters);
    EXPECT_EQ(actual.ignored_mode, expected.ignored_mode);
    EXPECT_EQ(actual.run_cases, expected.run_cases);
    EXPECT_EQ(actual.run_benchmarks, expected.run_benchmarks);
    EXPECT_EQ(actual.log_path, expected.log_path);
    EXPECT_EQ(actual.xml_output_path, expected.xml_output_path);
    EXPECT_EQ(actual.no_capture, expected.no_capture);
    EXPECT_EQ(actual.colour, expected.colour);
    EXPECT_EQ(actual.format, expected.format);
    EXPECT_EQ(actual.show_output, expected.show_output);
    EXPECT_EQ(actual.thread_count, expected.thread_count);
    EXPECT_EQ(actual.shuffle, expected.shuffle);
    EXPECT_EQ(actual.shuffle_seed, expected.shuffle_seed);
    EXPECT_EQ(actual.fail_fast, expected.fail_fast);
    EXPECT_EQ(actual.force_in_process, expected.force_in_process);
    EXPECT_EQ(actual.exclude_expected_failures, expected.exclude_expected_failures);
    EXPECT_EQ(actual.backtrace, expected.backtrace);
    // ASSERT is needed because the next lines read through both optionals after testing only one.
    // It leaves just this function, so the caller goes on with its next row, but the time limits
    // of this row are then not compared.
    ASSERT_EQ(actual.shard.has_value(), expected.shard.has_value());
    if (actual.shard) {
        EXPECT_EQ(actual.shard->index, expected.shard->index);
        EXPECT_EQ(actual.shard->total, expected.shard->total);
    }
    // The same guard for the time limits: a configuration with limits is not compared with one
    // that has none.
    ASSERT_EQ(actual.time_limits.has_value(), expected.time_limits.has_value());
    if (actual.time_limits) {
        EXPECT_EQ(actual.time_limits->enforce, expected.time_limits->enforce);
        expect_same_limits(actual.time_limits->unit_test, expected.time_limits->unit_test);
        expect_same_limits(actual.time_limits->integration_test,
                           expected.time_limits->integration_test);
        expect_same_limits(actual.time_limits->doc_test, expected.time_limits->doc_test);
        // No environment variable sets this threshold, so in every row it has to equal the
        // default.
        expect_same_limits(actual.time_limits->other, expected.time_limits->other);
    }
}

struct AcceptedCase {
    std::vector<std::string> arguments;
    // Borrowed, not owned: the environment must live at least until the row has been checked.
    const Environment& environment;
    // Turns the default configuration into the expected one.
    std::function<void(RunConfiguration&)> expect;
};

void check_accepted(const AcceptedCase& c) {
    // The comparisons happen inside shared helpers, so without this trace a failure would not say
    // which command line caused it.
    SCOPED_TRACE(describe(c.arguments));
    const ParseOutcome outcome = parse(c.arguments, c.environment);
    const auto* config = std::get_if<RunConfiguration>(&outcome);
    // An error and a help request both end up here, since either leaves the pointer null. Stopping
    // now also protects the dereference below.
    ASSERT_NE(config, nullptr) << "not accepted";
    // Begins with the defaults, so a row whose change is empty claims that the command line alters
    // nothing. `--quiet --format pretty` is such a row: it shows both that pretty is the default
    // and that `--quiet` gives way to an explicit format.
    RunConfiguration expected;
    c.expect(expected);
    expect_same(*config, expected);
}

TEST(CliAccepts, CommandLinesAsTheTableSays) {
    // Besides plain use, the rows cover the edges of the syntax. A number may carry a leading
    // plus, and 18446744073709551615, the largest 64-bit value, is still accepted; the refusal
    // table has the next number up. An option that needs a value takes even "--" or "--list" as
    // that value. The switch for unstable options is tried with its value as a separate argument,
    // attached to the letter, and behind another short flag.
    const AcceptedCase cases[] = {
        {{}, no_variables, [](RunConfiguration&) {}},
        {{"-q"}, no_variables, [](RunConfiguration& c) { c.format = OutputFormat::terse; }},
        {{"--quiet", "--format", "pretty"}, no_variables, [](RunConfiguration&) {}},
        {{"--format=terse"}, no_variables,
         [](RunConfiguration& c) { c.format = OutputFormat::terse; }},
        {{"--test-threads", "+4"}, no_variables, [](RunConfiguration& c) { c.thread_count = 4; }},
        {{"--test-threads=18446744073709551615"}, no_variables,
         [](RunConfiguration& c) { c.thread_count = 18446744073709551615ULL; }},
        {{"--skip", "a", "--skip=b", "--skip", "--"}, no_variables,
         [](RunConfiguration& c) { c.skip_filters = {"a", "b", "--"}; }},
        {{"a", "--exact", "b", "--", "--list", "-q", "--"}, no_variables,
         [](RunConfiguration& c) {
             // Only the first "--" is swallowed as the end of the options. What follows is kept as
             // filters, including the second "--" and text that looks like known options.
             c.filters = {"a", "b", "--list", "-q", "--"};
             // `--exact` stands between two free arguments and still counts, because options and
             // filters may be mixed until "--".
             c.exact = true;
         }},
        {{"-", ""}, no_variables, [](RunConfiguration& c) { c.filters = {"-", ""}; }},
        {{"--logfile", "--list"}, no_variables,
         [](RunConfiguration& c) { c.log_path = "--list"; }},
        {{"--logfile="}, no_variables, [](RunConfiguration& c) { c.log_path = ""; }},
        {{"--list", "--show-output"}, no_variables,
         [](RunConfiguration& c) {
             c.list_only = true;
             c.show_output = true;
         }},
        {{"--bench"}, no_variables,
         [](RunConfiguration& c) {
             c.run_benchmarks = true;
             // Asking only for benchmarks turns the ordinary cases off. The next row adds
             // `--test`, and there this field keeps its default.
             c.run_cases = false;
         }},
        {{"--test", "--bench"}, no_variables, [](RunConfiguration& c) { c.run_benchmarks = true; }},
        {{"--test"}, no_variables, [](RunConfiguration&) {}},
        {{"--include-ignored"}, no_variables,
         [](RunConfiguration& c) { c.ignored_mode = IgnoredMode::include; }},
        {{"--ignored"}, no_variables,
         [](RunConfiguration& c) { c.ignored_mode = IgnoredMode::only; }},
        {{"--no-capture", "--nocapture"}, no_variables,
         [](RunConfiguration& c) { c.no_capture = true; }},
        {{"--nocapture"}, no_variables, [](RunConfiguration& c) { c.no_capture = true; }},
        {{"--color", "always"}, no_variables,
         [](RunConfiguration& c) { c.colour = ColourChoice::always; }},
        {{"--color=never"}, no_variables,
         [](RunConfiguration& c) { c.colour = ColourChoice::never; }},
        {{"--color", "auto"}, no_variables, [](RunConfiguration&) {}},
        // The unstable options, with the switch in each of its spellings.
        {{"-Z", "unstable-options", "--format", "json"}, bootstrap,
         [](RunConfiguration& c) { c.format = OutputFormat::json; }},
        {{"-Zunstable-options", "--format=junit"}, bootstrap,
         [](RunConfiguration& c) { c.format = OutputFormat::junit; }},
        {{"-qZ", "unstable-options"}, bootstrap,
         [](RunConfiguration& c) { c.format = OutputFormat::terse; }},
        {{"-Zunstable-options", "--fail-fast", "--force-run-in-process", "--exclude-should-panic",
          "--shuffle", "--shuffle-seed", "+9"},
         bootstrap,
         [](RunConfiguration& c) {
             // All of these settings are given on one line, which also shows that none of them
             // undoes another.
             c.fail_fast = true;
             c.force_in_process = true;
             c.exclude_expected_failures = true;
             c.shuffle = true;
             c.shuffle_seed = 9;
         }},
        {{"-Zunstable-options", "--shuffle-seed=18446744073709551615"}, bootstrap,
         [](RunConfiguration& c) { c.shuffle_seed = 18446744073709551615ULL; }},
        {{"-Zunstable-options", "--report-time"}, bootstrap,
         [](RunConfiguration& c) { c.time_limits = TimeLimits{}; }},
        {{"-Zunstable-options", "--ensure-time", "--report-time"}, bootstrap,
         [](RunConfiguration& c) {
             // With both time flags present the limits must still be enforced, so `--report-time`
             // does not weaken `--ensure-time`. The environment sets no time variable, so the
             // thresholds stay at their defaults.
             c.time_limits = TimeLimits{};
             c.time_limits->enforce = true;
         }},
    };
    for (const AcceptedCase& c : cases) check_accepted(c);
}

TEST(CliHelp, WinsOverEverythingButSyntaxErrors) {
    // After the plain spellings come lines that would be refused without the help flag: an unknown
    // format, -Z without its variable, an unstable flag without the switch, two options that
    // exclude each other, and a thread count of 0. `-qh` checks that help is also found behind
    // another short flag.
    const std::vector<std::string> lines[] = {
        {"--help"},
        {"-h"},
        {"-qh"},
        {"--help", "--format", "xml"},
        {"--help", "-Z", "unstable-options"},
        {"--fail-fast", "-h"},
        {"--include-ignored", "--ignored", "--help"},
        {"--test-threads", "0", "--help"},
    };
    for (const auto& arguments : lines) {
        EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse(arguments, no_variables)))
            << describe(arguments);
    }
}

struct RefusedCase {
    std::vector<std::string> arguments;
    // A reference, as in the accepted rows, so it has to name an environment that outlives the
    // table.
    const Environment& environment;
    std::string message;
};

// The sentence is spelled out again here, independent of the parser's helper of the same name, so
// a change of wording there makes the rows fail. The two do not clash because each sits in the
// unnamed namespace of its own source file.
std::string refusal(std::string_view name, std::string_view noun) {
    return "The \"" + std::string(name) + "\" " + std::string(noun) +
           " is only accepted on the development channel with -Z unstable-options";
}

// Many rows depend on the order of the option table and of the configuration steps. Moving an
// entry in either can change which of two mistakes is reported and so break rows here, even though
// every single check still works.
TEST(CliRefuses, WithTheExactMessageInParsingOrder) {
    // In `--list --list --foo` the unknown option wins, because repeats are counted only after the
    // scan. `--shuffle-seed 1 --fail-fast --exclude-should-panic` names the last of the three,
    // since the table order decides and not the order typed. `--format json --shuffle` names
    // shuffle, because the format value is examined in a later step. The bytes c3 a9 form one
    // character and must appear whole in the message. `--test-threads --list` complains about a
    // bad digit, not about a missing value, because "--list" was taken as the value.
    const RefusedCase cases[] = {
        // Argument syntax.
        {{"--foo"}, no_variables, "Unrecognized option: 'foo'"},
        {{"--foo=bar"}, no_variables, "Unrecognized option: 'foo'"},
        {{"--lis"}, no_variables, "Unrecognized option: 'lis'"},
        {{"--LIST"}, no_variables, "Unrecognized option: 'LIST'"},
        {{"---"}, no_variables, "Unrecognized option: '-'"},
        {{"--=x"}, no_variables, "Unrecognized option: ''"},
        {{"-x"}, no_variables, "Unrecognized option: 'x'"},
        {{"-qx"}, no_variables, "Unrecognized option: 'x'"},
        {{"-\xc3\xa9"}, no_variables, "Unrecognized option: '\xc3\xa9'"},
        {{"--nocapture=1"}, no_variables, "Option 'nocapture' does not take an argument"},
        {{"--list=yes"}, no_variables, "Option 'list' does not take an argument"},
        {{"--list="}, no_variables, "Option 'list' does not take an argument"},
        {{"--test-threads"}, no_variables, "Argument to option 'test-threads' missing"},
        {{"-Z"}, no_variables, "Argument to option 'Z' missing"},
        {{"-qZ"}, no_variables, "Argument to option 'Z' missing"},
        {{"--list", "--list"}, no_variables, "Option 'list' given more than once"},
        {{"-q", "--quiet"}, no_variables, "Option 'quiet' given more than once"},
        {{"-qq"}, no_variables, "Option 'quiet' given more than once"},
        {{"--help", "-h"}, no_variables, "Option 'help' given more than once"},
        {{"-Za", "-Zb"}, no_variables, "Option 'Z' given more than once"},
        {{"--test-threads=2", "--test-threads", "3"}, no_variables,
         "Option 'test-threads' given more than once"},
        {{"--show-output", "--show-output", "--list", "--list"}, no_variables,
         "Option 'list' given more than once"},
        {{"--list", "--list", "--foo"}, no_variables, "Unrecognized option: 'foo'"},
        {{"--help", "--foo"}, no_variables, "Unrecognized option: 'foo'"},
        {{"--help", "--test-threads"}, no_variables, "Argument to option 'test-threads' missing"},
        // The unstable-options switch.
        {{"-Z", "unstable-options"}, no_variables,
         "the option `Z` is only accepted on the development channel"},
        {{"-Z", "unstable-options", "--format", "json"}, no_variables,
         "the option `Z` is only accepted on the development channel"},
        {{"-Z", "stable"}, no_variables,
         "the option `Z` is only accepted on the development channel"},
        {{"-Z", "stable"}, bootstrap, "Unrecognized option to `Z`"},
        {{"-Z", "unstable-options", "--fail-fast"}, bootstrap_not_utf8,
         "the option `Z` is only accepted on the development channel"},
        // Unstable options without the switch, in their order.
        {{"--force-run-in-process"}, no_variables, refusal("force-run-in-process", "flag")},
        {{"--exclude-should-panic"}, no_variables, refusal("exclude-should-panic", "flag")},
        {{"--fail-fast"}, no_variables, refusal("fail-fast", "flag")},
        {{"--report-time"}, no_variables, refusal("report-time", "flag")},
        {{"--ensure-time"}, no_variables, refusal("ensure-time", "flag")},
        {{"--shuffle"}, no_variables, refusal("shuffle", "flag")},
        {{"--shuffle-seed", "1"}, no_variables, refusal("shuffle-seed", "option")},
        {{"--format", "json"}, no_variables, refusal("json", "format")},
        {{"--format=junit"}, no_variables, refusal("junit", "format")},
        {{"--shuffle-seed", "1", "--fail-fast", "--exclude-should-panic"}, no_variables,
         refusal("exclude-should-panic", "flag")},
        {{"--ensure-time", "--report-time"}, no_variables, refusal("report-time", "flag")},
        {{"--shuffle", "--ensure-time"}, no_variables, refusal("ensure-time", "flag")},
        {{"--format", "json", "--shuffle"}, no_variables, refusal("shuffle", "flag")},
        {{"--include-ignored", "--ignored", "--fail-fast"}, no_variables,
         refusal("fail-fast", "flag")},
        // Values, in their order.
        {{"-Zunstable-options", "--shuffle-seed", "x"}, bootstrap,
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        {{"-Zunstable-options", "--shuffle-seed="}, bootstrap,
         "argument for --shuffle-seed must be a number (error: cannot parse integer from empty "
         "string)"},
        {{"-Zunstable-options", "--shuffle-seed", "18446744073709551616", "--include-ignored",
          "--ignored"},
         bootstrap,
         "argument for --shuffle-seed must be a number (error: number too large to fit in target "
         "type)"},
        {{}, engine_filter_not_utf8, "TESTBRIDGE_TEST_ONLY is not valid UTF-8"},
        {{"--include-ignored", "--ignored"}, no_variables,
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--list"}, require_match_maybe, require_match_words + "`maybe`)"},
        {{}, require_match_two_lines, require_match_words + "`1\\n\\x1b`)"},
        {{}, require_match_not_utf8, require_match_words + "not valid UTF-8)"},
        {{"--test-threads", "0"}, require_match_maybe, require_match_words + "`maybe`)"},
        {{"--include-ignored", "--ignored", "--test-threads", "0"}, no_variables,
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--test-threads", "0"}, no_variables, "argument for --test-threads must not be 0"},
        {{"--test-threads", "+0"}, no_variables, "argument for --test-threads must not be 0"},
        {{"--test-threads="}, no_variables,
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from "
         "empty string)"},
        {{"--test-threads", "--list"}, no_variables,
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "-1"}, no_variables,
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "18446744073709551616"}, no_variables,
         "argument for --test-threads must be a number > 0 (error: number too large to fit in "
         "target type)"},
        {{"--test-threads", "0", "--color", "x"}, no_variables,
         "argument for --test-threads must not be 0"},
        {{"--color", "x"}, no_variables, "argument for --color must be auto, always, or never (was x)"},
        {{"--color="}, no_variables, "argument for --color must be auto, always, or never (was )"},
        {{"--color", "x", "--format", "xml"}, no_variables,
         "argument for --color must be auto, always, or never (was x)"},
        {{"--format", "xml"}, no_variables,
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"-Zunstable-options", "--format", "JSON"}, bootstrap,
         "argument for --format must be pretty, terse, json or junit (was JSON)"},
    };
    for (const RefusedCase& c : cases) {
        const ParseOutcome outcome = parse(c.arguments, c.environment);
        const auto* error = std::get_if<CommandLineError>(&outcome);
        if (error == nullptr) {
            // Records the failure and moves on, where an ASSERT would end the test and hide the
            // results of the remaining rows. A help request is reported here too, since it is not
            // an error either.
            ADD_FAILURE() << "accepted: " << describe(c.arguments);
            continue;
        }
        EXPECT_EQ(error->message, c.message) << describe(c.arguments);
    }
}

struct EnvironmentCase {
    std::string label;
    std::vector<std::string> arguments;
    // Owned by the row, unlike in the other tables, because nearly every row needs its own
    // variables.
    FixedEnvironment environment;
    std::function<void(RunConfiguration&)> expect;
};

// Some rows plant a value that would stop the runner if it were read, such as the seed "x" without
// the switch, or the time "500" without a time option. That they are accepted proves that the
// variable was left alone.
TEST(CliEnvironment, SuppliesDefaults) {
    // Three ways of reading a variable meet in these rows. The capture, backtrace and shuffle
    // variables are off for "0" but on for an empty value, and even "false" turns capture off. The
    // require-match variable knows words in any mix of upper and lower case, and there an empty
    // value means off. The engine filter and the XML path treat an empty value as if the variable
    // were not set.
    const EnvironmentCase cases[] = {
        {"capture variable 0 keeps capture", {}, {{"GOLDEN_TEST_NOCAPTURE", "0"}},
         [](RunConfiguration&) {}},
        {"capture variable empty", {}, {{"GOLDEN_TEST_NOCAPTURE", ""}},
         [](RunConfiguration& c) { c.no_capture = true; }},
        {"capture variable false", {}, {{"GOLDEN_TEST_NOCAPTURE", "false"}},
         [](RunConfiguration& c) { c.no_capture = true; }},
        {"capture variable not UTF-8", {}, {{"GOLDEN_TEST_NOCAPTURE", "\xc3"}},
         [](RunConfiguration&) {}},
        {"flag wins over capture variable", {"--no-capture"}, {{"GOLDEN_TEST_NOCAPTURE", "0"}},
         [](RunConfiguration& c) { c.no_capture = true; }},
        {"backtrace variable 0", {}, {{"GOLDEN_BACKTRACE", "0"}}, [](RunConfiguration&) {}},
        {"backtrace variable empty", {}, {{"GOLDEN_BACKTRACE", ""}},
         [](RunConfiguration& c) { c.backtrace = true; }},
        {"backtrace variable full", {}, {{"GOLDEN_BACKTRACE", "full"}},
         [](RunConfiguration& c) { c.backtrace = true; }},
        {"shard variables", {}, {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}},
         [](RunConfiguration& c) { c.shard = Shard{2, 3}; }},
        {"engine filter stands for a free argument", {"--exact"},
         {{"TESTBRIDGE_TEST_ONLY", "golden_setup"}},
         [](RunConfiguration& c) {
             c.exact = true;
             // The variable supplies one filter, and `--exact` from the command line applies along
             // with it.
             c.filters = {"golden_setup"};
         }},
        {"free arguments win over the engine filter", {"a", "b"}, {{"TESTBRIDGE_TEST_ONLY", "c"}},
         [](RunConfiguration& c) { c.filters = {"a", "b"}; }},
        {"empty engine filter", {}, {{"TESTBRIDGE_TEST_ONLY", ""}}, [](RunConfiguration&) {}},
        {"free arguments make an unreadable engine filter unread", {"a"},
         {{"TESTBRIDGE_TEST_ONLY", "\xff"}}, [](RunConfiguration& c) { c.filters = {"a"}; }},
        {"require-match on", {}, {{"GOLDEN_REQUIRE_MATCH", "1"}},
         [](RunConfiguration& c) { c.require_match = true; }},
        {"require-match words in any case", {}, {{"GOLDEN_REQUIRE_MATCH", "TRUE"}},
         [](RunConfiguration& c) { c.require_match = true; }},
        {"require-match yes", {}, {{"GOLDEN_REQUIRE_MATCH", "Yes"}},
         [](RunConfiguration& c) { c.require_match = true; }},
        {"require-match on word", {}, {{"GOLDEN_REQUIRE_MATCH", "oN"}},
         [](RunConfiguration& c) { c.require_match = true; }},
        {"require-match empty", {}, {{"GOLDEN_REQUIRE_MATCH", ""}}, [](RunConfiguration&) {}},
        {"require-match 0", {}, {{"GOLDEN_REQUIRE_MATCH", "0"}}, [](RunConfiguration&) {}},
        {"require-match false", {}, {{"GOLDEN_REQUIRE_MATCH", "False"}}, [](RunConfiguration&) {}},
        {"require-match no", {}, {{"GOLDEN_REQUIRE_MATCH", "NO"}}, [](RunConfiguration&) {}},
        {"require-match off", {}, {{"GOLDEN_REQUIRE_MATCH", "off"}}, [](RunConfiguration&) {}},
        {"XML report file", {}, {{"XML_OUTPUT_FILE", "/out/test.xml"}},
         [](RunConfiguration& c) { c.xml_output_path = "/out/test.xml"; }},
        {"empty XML report file", {}, {{"XML_OUTPUT_FILE", ""}}, [](RunConfiguration&) {}},
        {"shuffle variable needs the switch", {}, {{"GOLDEN_TEST_SHUFFLE", "1"}},
         [](RunConfiguration&) {}},
        {"shuffle variable with the switch", {"-Zunstable-options"},
         {{"GOLDEN_BOOTSTRAP", "x"}, {"GOLDEN_TEST_SHUFFLE", "1"}},
         [](RunConfiguration& c) { c.shuffle = true; }},
        {"shuffle variable empty", {"-Zunstable-options"},
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_SHUFFLE", ""}},
         [](RunConfiguration& c) { c.shuffle = true; }},
        {"shuffle variable 0", {"-Zunstable-options"},
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_SHUFFLE", "0"}}, [](RunConfiguration&) {}},
        {"seed variable needs the switch", {}, {{"GOLDEN_TEST_SHUFFLE_SEED", "x"}},
         [](RunConfiguration&) {}},
        {"seed variable with the switch", {"-Zunstable-options"},
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_SHUFFLE_SEED", "+17"}},
         [](RunConfiguration& c) { c.shuffle_seed = 17; }},
        {"seed option wins over the variable", {"-Zunstable-options", "--shuffle-seed", "3"},
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_SHUFFLE_SEED", "x"}},
         [](RunConfiguration& c) { c.shuffle_seed = 3; }},
        {"time variables unread without a time option", {"-Zunstable-options"},
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_TIME_UNIT", "500"}}, [](RunConfiguration&) {}},
        {"time variables", {"-Zunstable-options", "--report-time"},
         {{"GOLDEN_BOOTSTRAP", ""},
          {"GOLDEN_TEST_TIME_UNIT", "1,2"},
          {"GOLDEN_TEST_TIME_INTEGRATION", "500,500"},
          {"GOLDEN_TEST_TIME_DOCTEST", "+5,10"}},
         [](RunConfiguration& c) {
             // Enforcement stays off, because only `--report-time` was given, and the threshold
             // without a variable keeps its default.
             c.time_limits = TimeLimits{};
             c.time_limits->unit_test = {1ms, 2ms};
             // Warn and critical may be equal; only a warn time above the critical one is refused.
             c.time_limits->integration_test = {500ms, 500ms};
             // The variable says "+5,10", so a leading plus is allowed here just as in the numeric
             // options.
             c.time_limits->doc_test = {5ms, 10ms};
         }},
        {"time beyond the nanosecond range saturates", {"-Zunstable-options", "--ensure-time"},
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_TIME_INTEGRATION", "0,18446744073709551615"}},
         [](RunConfiguration& c) {
             c.time_limits = TimeLimits{};
             c.time_limits->enforce = true;
             // The critical time of 18446744073709551615 milliseconds does not fit in a count of
             // nanoseconds and is cut to the maximum. The warn time of 0 is an ordinary value and
             // stays 0.
             c.time_limits->integration_test = {0ms, std::chrono::nanoseconds::max()};
         }},
    };
    for (const EnvironmentCase& c : cases) {
        // The temporary row built here refers to the environment inside the table entry, which
        // lives on well past the call.
        check_accepted({c.arguments, c.environment, c.expect});
    }
}

// For values that make parsing throw. The refused rows expect a returned error instead, and a
// thrown Failure would end their loop.
struct StopCase {
    std::vector<std::string> arguments;
    FixedEnvironment environment;
    std::string message;
};

TEST(CliEnvironment, StopsTheRunnerOnBadValues) {
    // Both arguments are needed to reach the time variables: without the switch the flag is
    // refused, and without the flag the variables are not read.
    const std::vector<std::string> report_time{"-Zunstable-options", "--report-time"};
    // "500" and the empty value contain no comma, so they fail before any number is read. "5," has
    // a comma but an empty critical part, which is why that message ends right after "got".
    // "1,2,3" is split at the first comma and complains about "2,3". "500,200" holds two valid
    // numbers in the wrong order. For the seed, "-1" and an empty value are rejected just like
    // "x", since only unsigned decimal numbers are accepted.
    const StopCase cases[] = {
        {report_time,
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_TIME_INTEGRATION", "500"}},
         "Duration variable GOLDEN_TEST_TIME_INTEGRATION expected to have 2 numbers separated by "
         "comma, but got 500"},
        {report_time,
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_TIME_INTEGRATION", "500,200"}},
         "Test execution warn time should be less or equal to the critical time"},
        {report_time,
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_TIME_INTEGRATION", "1,2,3"}},
         "Duration value in variable GOLDEN_TEST_TIME_INTEGRATION is expected to be a number, but "
         "got 2,3"},
        {report_time,
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_TIME_DOCTEST", "x,1"}},
         "Duration value in variable GOLDEN_TEST_TIME_DOCTEST is expected to be a number, but got "
         "x"},
        {report_time,
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_TIME_UNIT", "5,"}},
         "Duration value in variable GOLDEN_TEST_TIME_UNIT is expected to be a number, but got "},
        {report_time,
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_TIME_UNIT", ""}},
         "Duration variable GOLDEN_TEST_TIME_UNIT expected to have 2 numbers separated by comma, "
         "but got "},
        // The variables are read unit, integration, documentation; the first bad one stops.
        {{"-Zunstable-options", "--ensure-time"},
         {{"GOLDEN_BOOTSTRAP", ""},
          {"GOLDEN_TEST_TIME_UNIT", "1,x"},
          {"GOLDEN_TEST_TIME_INTEGRATION", "9"}},
         "Duration value in variable GOLDEN_TEST_TIME_UNIT is expected to be a number, but got x"},
        // Time limits come before the seed, and both before later refusals.
        {{"-Zunstable-options", "--report-time", "--include-ignored", "--ignored"},
         {{"GOLDEN_BOOTSTRAP", ""},
          {"GOLDEN_TEST_TIME_UNIT", "9"},
          {"GOLDEN_TEST_SHUFFLE_SEED", "x"}},
         "Duration variable GOLDEN_TEST_TIME_UNIT expected to have 2 numbers separated by comma, "
         "but got 9"},
        {{"-Zunstable-options", "--include-ignored", "--ignored"},
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_SHUFFLE_SEED", "x"}},
         "GOLDEN_TEST_SHUFFLE_SEED is `x`, should be a number."},
        {{"-Zunstable-options"},
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_SHUFFLE_SEED", "-1"}},
         "GOLDEN_TEST_SHUFFLE_SEED is `-1`, should be a number."},
        {{"-Zunstable-options"},
         {{"GOLDEN_BOOTSTRAP", ""}, {"GOLDEN_TEST_SHUFFLE_SEED", ""}},
         "GOLDEN_TEST_SHUFFLE_SEED is ``, should be a number."},
    };
    for (const StopCase& c : cases) {
        // When parsing does not stop, the left side is empty and differs from any message, so such
        // a row fails as well.
        EXPECT_EQ(stop_message(c.arguments, c.environment), c.message) << describe(c.arguments);
    }
}

}  // namespace
}  // namespace runner
