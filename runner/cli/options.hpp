#pragma once
// The option table: one record per option, in the order of the help text. The argument parser
// and the help text both read it, so what is accepted and what is documented cannot drift apart.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace runner {

// Doubles as the index of the option's record in `option_table`.
enum class OptionId {
    include_ignored,
    ignored,
    force_run_in_process,
    exclude_should_panic,
    test,
    bench,
    list,
    fail_fast,
    help,
    logfile,
    no_capture,
    nocapture,
    test_threads,
    skip,
    quiet,
    exact,
    color,
    format,
    show_output,
    unstable,
    report_time,
    ensure_time,
    shuffle,
    shuffle_seed,
};

struct OptionSpec {
    OptionId id;
    char short_name;               // '\0' when the option has none
    std::string_view long_name;    // without dashes; empty when the option has none
    std::string_view placeholder;  // the value's placeholder; empty for a flag
    // As the help text shows it before wrapping; "\n" separates its lines.
    std::string_view description;
    bool unstable = false;    // accepted only with the unstable-options switch
    bool hidden = false;      // accepted, but has no row in the help text
    bool repeatable = false;  // may be given more than once

    constexpr bool takes_value() const { return !placeholder.empty(); }
};

inline constexpr std::array option_table{
    OptionSpec{OptionId::include_ignored, '\0', "include-ignored", "",
               "Run ignored and not ignored tests"},
    OptionSpec{OptionId::ignored, '\0', "ignored", "", "Run only ignored tests"},
    OptionSpec{OptionId::force_run_in_process, '\0', "force-run-in-process", "",
               "Run tests inside the runner's process even when the build ends the process "
               "on a raised failure instead of unwinding",
               true},
    OptionSpec{OptionId::exclude_should_panic, '\0', "exclude-should-panic", "",
               "Leave out tests marked as expected to fail", true},
    OptionSpec{OptionId::test, '\0', "test", "", "Run tests and not benchmarks"},
    OptionSpec{OptionId::bench, '\0', "bench", "", "Run benchmarks instead of tests"},
    OptionSpec{OptionId::list, '\0', "list", "", "List all tests and benchmarks"},
    OptionSpec{OptionId::fail_fast, '\0', "fail-fast", "",
               "Don't start new tests after the first failure", true},
    OptionSpec{OptionId::help, 'h', "help", "", "Display this message"},
    OptionSpec{OptionId::logfile, '\0', "logfile", "PATH",
               "Write logs to the specified file (deprecated)"},
    OptionSpec{OptionId::no_capture, '\0', "no-capture", "",
               "don't capture stdout/stderr of each task, allow printing directly"},
    OptionSpec{OptionId::nocapture, '\0', "nocapture", "", "Deprecated, use `--no-capture`",
               false, true},
    OptionSpec{OptionId::test_threads, '\0', "test-threads", "n_threads",
               "Number of threads used for running tests in parallel"},
    OptionSpec{OptionId::skip, '\0', "skip", "FILTER",
               "Skip tests whose names contain FILTER (this flag can be used multiple times)",
               false, false, true},
    OptionSpec{OptionId::quiet, 'q', "quiet", "",
               "Display one character per test instead of one line. Alias to --format=terse"},
    OptionSpec{OptionId::exact, '\0', "exact", "",
               "Exactly match filters rather than by substring"},
    OptionSpec{OptionId::color, '\0', "color", "auto|always|never",
               "Configure coloring of output:\n"
               "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
               "always = always colorize output;\n"
               "never  = never colorize output;"},
    OptionSpec{OptionId::format, '\0', "format", "pretty|terse|json|junit",
               "Configure formatting of output:\n"
               "pretty = Print verbose output;\n"
               "terse  = Display one character per test;\n"
               "json   = Output a json document;\n"
               "junit  = Output a JUnit document"},
    OptionSpec{OptionId::show_output, '\0', "show-output", "",
               "Show captured stdout of successful tests"},
    OptionSpec{OptionId::unstable, 'Z', "", "unstable-options",
               "Enable flags only the development channel accepts:\n"
               "unstable-options = Allow use of experimental features"},
    OptionSpec{OptionId::report_time, '\0', "report-time", "",
               "Show execution time of each test.\n"
               "\n"
               "Threshold values for colorized output can be configured via\n"
               "`GOLDEN_TEST_TIME_UNIT`, `GOLDEN_TEST_TIME_INTEGRATION` and\n"
               "`GOLDEN_TEST_TIME_DOCTEST` environment variables.\n"
               "\n"
               "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
               "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
               "is 0.5 seconds, and the critical time is 2 seconds.\n"
               "\n"
               "Not available for --format=terse",
               true},
    OptionSpec{OptionId::ensure_time, '\0', "ensure-time", "",
               "Treat excess of the test execution time limit as error.\n"
               "\n"
               "Threshold values for this option can be configured via\n"
               "`GOLDEN_TEST_TIME_UNIT`, `GOLDEN_TEST_TIME_INTEGRATION` and\n"
               "`GOLDEN_TEST_TIME_DOCTEST` environment variables.\n"
               "\n"
               "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
               "\n"
               "`CRITICAL_TIME` here means the limit that should not be exceeded by test.",
               true},
    OptionSpec{OptionId::shuffle, '\0', "shuffle", "", "Run tests in random order", true},
    OptionSpec{OptionId::shuffle_seed, '\0', "shuffle-seed", "SEED",
               "Run tests in random order; seed the random number generator with SEED", true},
};

constexpr const OptionSpec& option_spec(OptionId id) {
    return option_table[static_cast<std::size_t>(id)];
}

// The record whose long name is `name` exactly, or null.
const OptionSpec* find_long_option(std::string_view name);
// The record whose short name is `letter`, or null.
const OptionSpec* find_short_option(char letter);

// How messages name an option: its long name, or its letter when it has none.
std::string option_display_name(const OptionSpec& option);

}  // namespace runner
