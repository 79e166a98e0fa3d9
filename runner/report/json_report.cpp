/*
 * Turns each report call into one JSON object on a line of its own. A method fills a local line
 * builder field by field, in the order the fields are to appear, then takes the finished text and
 * hands it to the sink in a single write. Optional fields are left out of results when there is
 * nothing to say, while listing events have a fixed set of fields. Errors from the sink are not
 * caught here.
 */
#include "runner/report/json_report.hpp"

#include <string>
#include <utility>

#include "runner/report/report_text.hpp"

namespace runner {

namespace {

// One event line: "{ ", fields joined by ", ", " }" and a line feed.
class EventLine {
public:
    // Escaped straight into the line: a case's output may be hundreds of megabytes.
    EventLine& text(std::string_view key, std::string_view value) {
        // The key is written as it stands and only the value is escaped, so keys must need no
        // escaping; the callers pass plain literals.
        start(key);
        line_ += '"';
        append_json_escaped(line_, value);
        line_ += '"';
        return *this;
    }
    // Numbers, booleans and seconds go out without quotes. The methods have separate names because
    // a string literal passed to an overload set would convert to bool in preference to
    // string_view.
    EventLine& number(std::string_view key, std::uint64_t value) { return raw(key, std::to_string(value)); }
    EventLine& boolean(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    EventLine& seconds(std::string_view key, std::chrono::nanoseconds value) {
        return raw(key, seconds_text(value));
    }

    // Hands the line over; the event is complete.
    std::string finish() {
        line_ += " }\n";
        // Moves the buffer out, so the builder must not be used again afterwards.
        return std::move(line_);
    }

private:
    // The value must already be valid JSON, since nothing is quoted or escaped here.
    EventLine& raw(std::string_view key, std::string_view value) {
        start(key);
        line_ += value;
        return *this;
    }

    void start(std::string_view key) {
        // The first field follows the opening brace with a space, later ones with a comma and a
        // space. So number("test_count", 9) on a new builder and then finish() give {
        // "test_count": 9 } and a line feed.
        line_ += empty_ ? " \"" : ", \"";
        empty_ = false;
        line_ += key;
        line_ += "\": ";
    }

    std::string line_ = "{";
    bool empty_ = true;
};

// Three kinds share the word "failed"; case_result adds a message or a reason that tells two of
// them apart from a plain failure.
std::string_view result_event(ResultKind kind) {
    switch (kind) {
        case ResultKind::ok: return "ok";
        case ResultKind::ignored: return "ignored";
        case ResultKind::benchmark: return "bench";
        case ResultKind::failed:
        case ResultKind::failed_with_message:
        case ResultKind::time_limit_exceeded: return "failed";
    }
    // Reached only if the value matches no enumerator; such a result counts as a failure.
    return "failed";
}

}  // namespace

JsonReport::JsonReport(Sink& out, bool show_output) : out_(out), show_output_(show_output) {}

void JsonReport::run_start(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) {
    EventLine line;
    line.text("type", "suite").text("event", "started").number("test_count", case_count);
    // Tests for presence and not for value, so a seed of 0 is still written.
    if (shuffle_seed) line.number("shuffle_seed", *shuffle_seed);
    out_.write(line.finish());
}

void JsonReport::case_start(const RegistryEntry& entry) {
    out_.write(EventLine().text("type", "test").text("event", "started").text("name", entry.name).finish());
}

void JsonReport::case_timeout(const RegistryEntry& entry) {
    out_.write(EventLine().text("type", "test").text("event", "timeout").text("name", entry.name).finish());
}

void JsonReport::case_result(const CaseResult& result, const RunState&) {
    EventLine line;
    line.text("type", "test").text("name", result.entry.name).text("event", result_event(result.kind));
    if (result.duration) line.seconds("exec_time", *result.duration);
    // Empty output never makes a field. Output "printed\n" of a passing case is written only with
    // show_output_, while for every other kind it is written regardless of that setting.
    if (!result.output.empty() && (result.kind != ResultKind::ok || show_output_)) {
        line.text("stdout", result.output);
    }
    // At most one of these branches adds a field. An ignore message counts only when the case was
    // in fact ignored, so a passing case that has one goes out without it.
    if (result.kind == ResultKind::failed_with_message) {
        line.text("message", result.message);
    } else if (result.kind == ResultKind::ignored && result.entry.ignore_message) {
        line.text("message", *result.entry.ignore_message);
    } else if (result.kind == ResultKind::time_limit_exceeded) {
        line.text("reason", "time limit exceeded");
    }
    out_.write(line.finish());
}

// The outcome depends on the failed count alone: a run with nothing executed, or with ignored
// cases only, ends as "ok".
void JsonReport::run_finish(const RunState& state) {
    out_.write(EventLine()
                   .text("type", "suite")
                   .text("event", state.failed == 0 ? "ok" : "failed")
                   .number("passed", state.passed)
                   .number("failed", state.failed)
                   .number("ignored", state.ignored)
                   .number("measured", state.measured)
                   .number("filtered_out", state.filtered_out)
                   .seconds("exec_time", state.run_duration)
                   .finish());
}

void JsonReport::discovery_start() {
    out_.write(EventLine().text("type", "suite").text("event", "discovery").finish());
}

// The ignore message is always present here, as an empty string when the entry has none, so a
// reader cannot tell a missing message from an empty one. Result events leave the field out
// instead.
void JsonReport::case_discovered(const RegistryEntry& entry, std::string_view kind_word) {
    out_.write(EventLine()
                   .text("type", kind_word)
                   .text("event", "discovered")
                   .text("name", entry.name)
                   .boolean("ignore", entry.ignored)
                   .text("ignore_message", entry.ignore_message.value_or(""))
                   .text("source_path", entry.source_file)
                   .number("start_line", entry.start_line)
                   .number("start_col", entry.start_column)
                   .number("end_line", entry.end_line)
                   .number("end_col", entry.end_column)
                   .finish());
}

// The total is tests plus benchmarks. Ignored entries are not added to it: 7 tests, 2 benchmarks
// and 1 ignored give 9.
void JsonReport::discovery_finish(const ListingCounts& counts) {
    out_.write(EventLine()
                   .text("type", "suite")
                   .text("event", "completed")
                   .number("tests", counts.tests)
                   .number("benchmarks", counts.benchmarks)
                   .number("total", counts.tests + counts.benchmarks)
                   .number("ignored", counts.ignored)
                   .finish());
}

}  // namespace runner
