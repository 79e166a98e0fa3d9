/*
 * Takes one invocation from its arguments to an exit status. invoke names the thread for notices,
 * parses the command line and answers a help request or a parse error itself; otherwise
 * run_configured makes the last checks and then lists or runs the selection. An OutputError or a
 * Failure raised on the way ends here as failure_status, while other exceptions pass through to
 * the caller.
 */
#include "runner/main/invocation.hpp"

#include <memory>

#include "runner/cli/cli.hpp"
#include "runner/cli/colour_choice.hpp"
#include "runner/cli/help.hpp"
#include "runner/cli/sharding.hpp"
#include "runner/cli/thread_count.hpp"
#include "runner/execution/required_match.hpp"
#include "runner/notice.hpp"
#include "runner/failure.hpp"
#include "runner/report/report_factory.hpp"

namespace runner {
namespace {

// The console reports end the warning line with their first line feed; a machine report must start
// clean, so there the warning is a line of standard error.
void warn_of_logfile(OutputFormat format, Streams streams) {
    // Has no line feed of its own, so the branch for standard error adds one.
    constexpr std::string_view warning = "warning: `--logfile` is deprecated";
    if (format == OutputFormat::json || format == OutputFormat::junit) {
        streams.err.write(std::string(warning) + "\n");
    } else {
        streams.out.write(warning);
    }
}

int run_configured(RunConfiguration config, Registry registry,
                   const Environment& environment, Streams streams, const ExecutionClock& clock) {
    // Both refusals come before the logfile warning and before any report is made, so a refused
    // run gets nothing on standard output from this function.
    if (const auto error = announce_shard_support(environment)) {
        streams.err.write("error: " + *error + "\n");
        return failure_status;
    }
    if (const auto refusal = unmatched_filters(config, registry)) {
        streams.err.write("error: " + *refusal + "\n");
        return failure_status;
    }
    if (config.log_path) warn_of_logfile(config.format, streams);
    if (config.list_only) {
        BufferedSink listing(streams.out);
        list_selection(config, registry, *make_listing_report(config, listing));
        // Flushed explicitly while still under invoke's try block, so an OutputError raised here
        // is reported like any other.
        listing.flush();
        return 0;
    }
    // Settled before the report is made: the report has to know whether several threads will run,
    // and a bad thread variable then stops the runner before a header is printed.
    const std::uint64_t threads = effective_thread_count(config, environment);
    const bool colour = colour_wanted(config.colour, !config.no_capture, streams.out_is_terminal,
                                      environment.get(variable::no_colour));
    // Must be stored before run_selection receives the configuration. `config` is this function's
    // own copy, so the caller's is not changed.
    config.coloured_report = run_report_coloured(config, colour);
    const auto report = make_run_report(config, streams.out, threads > 1, colour);
    return run_selection(config, registry, *report, threads, clock) ? 0 : failure_status;
}

}  // namespace

int invoke(Registry registry, std::span<const std::string> arguments,
              const Environment& environment, Streams streams, const ExecutionClock& clock) {
    // Done before parsing, so that a Failure raised anywhere below already has its thread name and
    // backtrace choice.
    set_thread_notices({"main", switch_variable_set(variable::backtrace, environment)});
    try {
        const std::string_view program = arguments.empty() ? "..." : std::string_view(arguments[0]);
        // Taking subspan(1) of an empty span is undefined, so an empty command line is passed on
        // as it is.
        const auto options = arguments.empty() ? arguments : arguments.subspan(1);
        const ParseOutcome outcome = parse_command_line(options, environment);
        if (std::holds_alternative<HelpRequested>(outcome)) {
            streams.out.write(help_text(program));
            return 0;
        }
        if (const auto* error = std::get_if<CommandLineError>(&outcome)) {
            streams.err.write("error: " + error->message + "\n");
            return failure_status;
        }
        // Help and error have returned by now, so the configuration is the alternative left to
        // take.
        return run_configured(std::get<RunConfiguration>(outcome), registry, environment, streams,
                              clock);
    } catch (const OutputError& error) {
        // Standard error may fail for the same reason as standard output, so the report of the
        // error has its own handler.
        try {
            streams.err.write("error: io error when listing tests: " + std::string(error.what()) +
                              "\n");
        } catch (const OutputError&) {
            // Standard error is gone too; the status still tells.
        }
        return failure_status;
    } catch (const Failure&) {
        // A stop of the runner: its notice is on standard error already.
        return failure_status;
    }
}

}  // namespace runner
