/*
 * Turns an argument list and the environment into a run configuration, a help request or one
 * error. The scan comes first and knows only option syntax: it sorts the arguments into option
 * occurrences and free arguments. Then help is answered, the -Z switch is settled, and a fixed
 * list of steps fills one shared configuration until a step refuses. The order of these stages
 * decides which message appears when a command line holds several mistakes. Malformed time and
 * seed variables take another way out: they leave through `fail` instead of a returned error.
 */
#include "runner/cli/cli.hpp"

#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "runner/cli/decimal.hpp"
#include "runner/failure.hpp"
#include "runner/cli/options.hpp"
#include "runner/cli/sharding.hpp"

namespace runner {

namespace {

constexpr std::string_view channel_phrase = "development channel";

// What the argument syntax collected: each option's occurrences and the free arguments.
struct ScannedLine {
    // Occurrences and values are kept apart because a flag has no value. `-q` gives a count of 1
    // and no values, while `--skip a --skip=b` gives a count of 2 and the values "a" and "b".
    struct Given {
        unsigned count = 0;
        std::vector<std::string> values;
    };
    // Indexed by the number behind an OptionId, so the ids must start at 0 and stay below the size
    // of the option table.
    std::array<Given, option_table.size()> given;
    std::vector<std::string> free_arguments;

    const Given& operator[](OptionId id) const { return given[static_cast<std::size_t>(id)]; }
    bool has(OptionId id) const { return (*this)[id].count > 0; }
    // The value of an option that may be given once.
    std::optional<std::string> value(OptionId id) const {
        // An empty value is still a value: `--logfile=` yields an empty string, and only an option
        // without any value yields nothing.
        const Given& entry = (*this)[id];
        if (entry.values.empty()) return std::nullopt;
        return entry.values.front();
    }
};

std::string quoted_name(const OptionSpec& option) {
    return "'" + option_display_name(option) + "'";
}

// Reads the arguments left to right; the first syntax error ends the scan.
std::variant<ScannedLine, CommandLineError> scan_arguments(std::span<const std::string> arguments) {
    ScannedLine line;
    auto record = [&line](const OptionSpec& option, std::optional<std::string> value) {
        ScannedLine::Given& entry = line.given[static_cast<std::size_t>(option.id)];
        ++entry.count;
        if (value) entry.values.push_back(std::move(*value));
    };
    auto missing_value = [](const OptionSpec& option) {
        return CommandLineError{"Argument to option " + quoted_name(option) + " missing"};
    };

    std::size_t next = 0;
    // Takes the following argument whatever it looks like, so `--logfile --list` makes "--list"
    // the path. It moves the same `next` as the main loop, which therefore does not see that
    // argument again.
    auto take_next = [&]() -> std::optional<std::string> {
        if (next == arguments.size()) return std::nullopt;
        return arguments[next++];
    };

    bool options_ended = false;
    while (next < arguments.size()) {
        const std::string& argument = arguments[next++];
        // A lone "-" and an empty argument are too short to be options and count as free. Once
        // "--" has been seen everything is free, a second "--" included.
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            line.free_arguments.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument[1] == '-') {
            const std::string_view body = std::string_view(argument).substr(2);
            const std::size_t equals = body.find('=');
            // Without '=' the position is npos and the name is the whole body. For `--=x` the name
            // is empty and is reported as an unrecognized option.
            const std::string_view name = body.substr(0, equals);
            const OptionSpec* option = find_long_option(name);
            if (option == nullptr) {
                return CommandLineError{"Unrecognized option: '" + std::string(name) + "'"};
            }
            std::optional<std::string> inline_value;
            if (equals != std::string_view::npos) inline_value = std::string(body.substr(equals + 1));
            if (!option->takes_value()) {
                // Tests whether there was an '=', not whether text follows it, so `--list=` is
                // refused as well.
                if (inline_value) {
                    return CommandLineError{"Option " + quoted_name(*option) +
                                            " does not take an argument"};
                }
                record(*option, std::nullopt);
            } else {
                // An inline value wins even when it is empty. The next argument is consumed only
                // when there was no '=' at all.
                std::optional<std::string> value = inline_value ? inline_value : take_next();
                if (!value) return missing_value(*option);
                record(*option, std::move(value));
            }
        } else {
            // Short options can share one dash: `-qZ` records q and then lets Z look for its
            // value.
            for (std::size_t k = 1; k < argument.size(); ++k) {
                const OptionSpec* option = find_short_option(argument[k]);
                if (option == nullptr) {
                    // Name the whole character, not just its first byte.
                    std::size_t end = k + 1;
                    while (end < argument.size() && (argument[end] & 0xC0) == 0x80) ++end;
                    return CommandLineError{"Unrecognized option: '" +
                                            argument.substr(k, end - k) + "'"};
                }
                if (!option->takes_value()) {
                    record(*option, std::nullopt);
                    continue;
                }
                std::optional<std::string> value;
                // The rest of the argument is the value as it stands: `-Zunstable-options` gives
                // "unstable-options". An '=' gets no special treatment here and would become part
                // of the value.
                if (k + 1 < argument.size()) {
                    value = argument.substr(k + 1);
                } else {
                    value = take_next();
                }
                if (!value) return missing_value(*option);
                record(*option, std::move(value));
                // The remaining letters were the value, so going on would read them as further
                // options.
                break;
            }
        }
    }

    // Repeats are looked for only after the whole scan, so an unknown option or a missing value
    // anywhere is reported first. With several repeated options the one earliest in the table is
    // named, not the one earliest on the command line.
    for (const OptionSpec& option : option_table) {
        if (!option.repeatable && line[option.id].count > 1) {
            return CommandLineError{"Option " + quoted_name(option) + " given more than once"};
        }
    }
    return line;
}

std::string refusal(std::string_view name, std::string_view noun) {
    return "The \"" + std::string(name) + "\" " + std::string(noun) + " is only accepted on the " +
           std::string(channel_phrase) + " with -Z unstable-options";
}

std::chrono::nanoseconds milliseconds_saturated(std::uint64_t milliseconds) {
    // Beyond about 292 years the count no longer fits; such a limit is never reached anyway.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Compared before multiplying, because the product could wrap around. The largest count that
    // still fits is 9223372036854 milliseconds; one more already gives the maximum.
    if (milliseconds > largest / 1'000'000) return std::chrono::nanoseconds::max();
    return std::chrono::nanoseconds(static_cast<std::int64_t>(milliseconds * 1'000'000));
}

// Reads one time variable as "WARN,CRITICAL" in milliseconds; stops the runner on a bad value.
TimeThreshold read_time_threshold(std::string_view name, const TimeThreshold& fallback,
                                  const Environment& environment) {
    const std::optional<std::string> value = environment.get(name);
    if (!value) return fallback;

    // Only the first comma splits. "1,2,3" becomes "1" and "2,3", and the second part then fails
    // as a number.
    const std::size_t comma = value->find(',');
    if (comma == std::string::npos) {
        fail("Duration variable " + std::string(name) +
             " expected to have 2 numbers separated by comma, but got " + *value);
    }
    // `fail` leaves by throwing, which is why no value is returned after it.
    auto milliseconds = [name](std::string_view part) {
        const auto parsed = parse_decimal(part);
        if (const auto* number = std::get_if<std::uint64_t>(&parsed)) return *number;
        fail("Duration value in variable " + std::string(name) +
             " is expected to be a number, but got " + std::string(part));
    };
    // The two parts are read in separate statements so that a bad warn value is reported before a
    // bad critical one.
    const std::uint64_t warn = milliseconds(std::string_view(*value).substr(0, comma));
    const std::uint64_t critical = milliseconds(std::string_view(*value).substr(comma + 1));
    // Compared as plain milliseconds, before saturation could make two different large values
    // equal. Equal values are accepted.
    if (warn > critical) fail("Test execution warn time should be less or equal to the critical time");
    return {milliseconds_saturated(warn), milliseconds_saturated(critical)};
}

TimeLimits build_time_limits(bool enforce, const Environment& environment) {
    // Starts from the default limits and passes each default back in as the fallback, so an unset
    // variable changes nothing. `other` has no variable here and keeps its default.
    TimeLimits limits;
    limits.enforce = enforce;
    limits.unit_test = read_time_threshold(variable::time_unit, limits.unit_test, environment);
    limits.integration_test =
        read_time_threshold(variable::time_integration, limits.integration_test, environment);
    limits.doc_test = read_time_threshold(variable::time_doctest, limits.doc_test, environment);
    return limits;
}

// An unset variable means no seed was chosen. A value that is set but does not parse stops the
// runner; it is not treated as unset.
std::optional<std::uint64_t> read_shuffle_seed_variable(const Environment& environment) {
    const std::optional<std::string> value = environment.get(variable::shuffle_seed);
    if (!value) return std::nullopt;
    const auto parsed = parse_decimal(*value);
    if (const auto* seed = std::get_if<std::uint64_t>(&parsed)) return *seed;
    fail(std::string(variable::shuffle_seed) + " is `" + *value + "`, should be a number.");
}

using Refusal = std::optional<CommandLineError>;

// Whether -Z unstable-options is given, or why -Z is refused.
std::variant<bool, CommandLineError> read_unstable_switch(const ScannedLine& line,
                                                          const Environment& environment) {
    const auto value = line.value(OptionId::unstable);
    if (!value) return false;
    // Asked before the value is looked at, so `-Z stable` without the variable gets the channel
    // message and not the one about an unrecognized value. The variable only has to be readable;
    // its content, even an empty one, does not matter.
    if (!environment.get(variable::bootstrap)) {
        return CommandLineError{"the option `Z` is only accepted on the " +
                                std::string(channel_phrase)};
    }
    if (*value != "unstable-options") return CommandLineError{"Unrecognized option to `Z`"};
    return true;
}

// What every step reads from.
struct Inputs {
    // Both references are borrowed from the caller of the steps, so an Inputs must not outlive the
    // scanned line or the environment.
    const ScannedLine& line;
    const Environment& environment;
    bool unstable;
};

Refusal refuse_unstable_options(const Inputs& in, RunConfiguration&) {
    if (in.unstable) return std::nullopt;
    // The unstable options stand in the table in the order in which they are refused.
    for (const OptionSpec& option : option_table) {
        if (option.unstable && in.line.has(option.id)) {
            return CommandLineError{
                refusal(option.long_name, option.takes_value() ? "option" : "flag")};
        }
    }
    return std::nullopt;
}

Refusal read_unstable_settings(const Inputs& in, RunConfiguration& config) {
    // Without the switch the shuffle, seed and time variables are not read at all, so a malformed
    // one cannot stop an ordinary run.
    if (!in.unstable) return std::nullopt;
    const ScannedLine& line = in.line;
    config.force_in_process = line.has(OptionId::force_run_in_process);
    config.exclude_expected_failures = line.has(OptionId::exclude_should_panic);
    config.fail_fast = line.has(OptionId::fail_fast);
    // Either time flag fills in the limits, but only `--ensure-time` makes them binding. With
    // neither flag the time variables stay unread.
    const bool enforce = line.has(OptionId::ensure_time);
    if (enforce || line.has(OptionId::report_time)) {
        config.time_limits = build_time_limits(enforce, in.environment);
    }
    config.shuffle =
        line.has(OptionId::shuffle) || switch_variable_set(variable::shuffle, in.environment);
    const auto value = line.value(OptionId::shuffle_seed);
    // The variable is consulted only when the option is absent, so `--shuffle-seed 3` works even
    // if the variable holds something unreadable as a number. The seed is stored whether or not
    // shuffling is on.
    if (!value) {
        config.shuffle_seed = read_shuffle_seed_variable(in.environment);
        return std::nullopt;
    }
    const auto parsed = parse_decimal(*value);
    if (const auto* error = std::get_if<DecimalError>(&parsed)) {
        return CommandLineError{"argument for --shuffle-seed must be a number (error: " +
                                std::string(reason_text(*error)) + ")"};
    }
    config.shuffle_seed = std::get<std::uint64_t>(parsed);
    return std::nullopt;
}

Refusal read_selection(const Inputs& in, RunConfiguration& config) {
    const ScannedLine& line = in.line;
    config.exact = line.has(OptionId::exact);
    config.list_only = line.has(OptionId::list);
    config.skip_filters = line[OptionId::skip].values;
    config.run_benchmarks = line.has(OptionId::bench);
    // Cases run by default. `--bench` alone turns them off, and `--test --bench` runs both.
    config.run_cases = !config.run_benchmarks || line.has(OptionId::test);
    config.filters = line.free_arguments;
    // Any free argument makes the variable irrelevant, even one that could not be decoded. An
    // empty variable adds no filter.
    if (config.filters.empty()) {
        // A test engine passes its filter here, as one free argument.
        if (auto only = non_empty_variable(variable::test_only, in.environment)) {
            config.filters.push_back(std::move(*only));
        } else if (in.environment.holds(variable::test_only) &&
                   !in.environment.get(variable::test_only)) {
            // Read as unset, the filter would run every case instead of the few it names.
            return CommandLineError{std::string(variable::test_only) + " is not valid UTF-8"};
        }
    }
    const bool include_ignored = line.has(OptionId::include_ignored);
    const bool only_ignored = line.has(OptionId::ignored);
    if (include_ignored && only_ignored) {
        return CommandLineError{"the options --include-ignored and --ignored are mutually exclusive"};
    }
    if (include_ignored) config.ignored_mode = IgnoredMode::include;
    if (only_ignored) config.ignored_mode = IgnoredMode::only;
    return std::nullopt;
}

Refusal read_require_match(const Inputs& in, RunConfiguration& config) {
    auto required = worded_switch_variable(variable::require_match, in.environment);
    if (auto* error = std::get_if<CommandLineError>(&required)) return std::move(*error);
    config.require_match = std::get<bool>(required);
    return std::nullopt;
}

Refusal read_output_switches(const Inputs& in, RunConfiguration& config) {
    const ScannedLine& line = in.line;
    // The two paths treat empty text differently: `--logfile=` stores an empty path, while an
    // empty XML variable counts as no path.
    config.log_path = line.value(OptionId::logfile);
    config.xml_output_path = non_empty_variable(variable::xml_output_file, in.environment);
    // Both spellings and the variable can only switch capture off. A variable set to "0" does not
    // cancel the flag.
    config.no_capture = line.has(OptionId::no_capture) || line.has(OptionId::nocapture) ||
                        switch_variable_set(variable::no_capture, in.environment);
    config.show_output = line.has(OptionId::show_output);
    config.backtrace = switch_variable_set(variable::backtrace, in.environment);
    return std::nullopt;
}

Refusal read_thread_count(const Inputs& in, RunConfiguration& config) {
    const auto value = in.line.value(OptionId::test_threads);
    if (!value) return std::nullopt;
    const auto parsed = parse_decimal(*value);
    if (const auto* error = std::get_if<DecimalError>(&parsed)) {
        return CommandLineError{"argument for --test-threads must be a number > 0 (error: " +
                                std::string(reason_text(*error)) + ")"};
    }
    // Tested on the parsed number, so that "+0" is refused just like "0".
    if (std::get<std::uint64_t>(parsed) == 0) {
        return CommandLineError{"argument for --test-threads must not be 0"};
    }
    config.thread_count = std::get<std::uint64_t>(parsed);
    return std::nullopt;
}

Refusal read_colour(const Inputs& in, RunConfiguration& config) {
    const auto value = in.line.value(OptionId::color);
    if (!value) return std::nullopt;
    if (*value == "auto") {
        config.colour = ColourChoice::automatic;
    } else if (*value == "always") {
        config.colour = ColourChoice::always;
    } else if (*value == "never") {
        config.colour = ColourChoice::never;
    } else {
        return CommandLineError{"argument for --color must be auto, always, or never (was " +
                                *value + ")"};
    }
    return std::nullopt;
}

Refusal read_format(const Inputs& in, RunConfiguration& config) {
    const auto value = in.line.value(OptionId::format);
    if (!value) {
        // `--quiet` matters only when no format is given: `--quiet --format pretty` stays pretty.
        if (in.line.has(OptionId::quiet)) config.format = OutputFormat::terse;
        return std::nullopt;
    }
    if (*value == "pretty") {
        config.format = OutputFormat::pretty;
    } else if (*value == "terse") {
        config.format = OutputFormat::terse;
    } else if (*value == "json" || *value == "junit") {
        // The format option itself is stable and only these two values are not, so the check
        // belongs here and not with the unstable options. Mistakes found by earlier steps are
        // therefore reported first.
        if (!in.unstable) return CommandLineError{refusal(*value, "format")};
        config.format = *value == "json" ? OutputFormat::json : OutputFormat::junit;
    } else {
        return CommandLineError{"argument for --format must be pretty, terse, json or junit (was " +
                                *value + ")"};
    }
    return std::nullopt;
}

Refusal read_shard_variables(const Inputs& in, RunConfiguration& config) {
    auto shard = read_shard(in.environment);
    if (auto* error = std::get_if<CommandLineError>(&shard)) return std::move(*error);
    config.shard = std::get<std::optional<Shard>>(shard);
    return std::nullopt;
}

// In the order in which refusals are checked: the first refusal wins.
constexpr Refusal (*configuration_steps[])(const Inputs&, RunConfiguration&) = {
    refuse_unstable_options, read_unstable_settings, read_selection,       read_require_match,
    read_output_switches,    read_thread_count,      read_colour,          read_format,
    read_shard_variables,
};

ParseOutcome build_configuration(const ScannedLine& line, const Environment& environment) {
    // Help comes before every check on values, so `--help --format xml` still shows help. Syntax
    // errors have already ended the parse by now.
    if (line.has(OptionId::help)) return HelpRequested{};
    const auto unstable = read_unstable_switch(line, environment);
    if (const auto* error = std::get_if<CommandLineError>(&unstable)) return *error;

    const Inputs inputs{line, environment, std::get<bool>(unstable)};
    // The steps write into this one object. When a step refuses, what earlier steps stored is
    // dropped with it.
    RunConfiguration config;
    for (const auto step : configuration_steps) {
        if (Refusal refused = step(inputs, config)) return std::move(*refused);
    }
    return config;
}

}  // namespace

ParseOutcome parse_command_line(std::span<const std::string> arguments,
                                const Environment& environment) {
    auto scanned = scan_arguments(arguments);
    if (auto* error = std::get_if<CommandLineError>(&scanned)) return std::move(*error);
    return build_configuration(std::get<ScannedLine>(scanned), environment);
}

}  // namespace runner
