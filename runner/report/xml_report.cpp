/*
 * Turns the kept run state into one XML document. run_start writes the declaration alone;
 * run_finish writes the suite tag with its counts, then the testcases in the order the state holds
 * the arrivals, then the closing tags. The report keeps no results itself, so the state passed to
 * run_finish must hold them. reads_output_at_finish tells beforehand which captured output
 * write_testcase will use.
 */
#include "runner/report/xml_report.hpp"

#include <chrono>
#include <string>
#include <string_view>

#include "runner/report/report_text.hpp"
#include "runner/report/xml_text.hpp"

namespace runner {

namespace {

// Both views point into the entry's name or a string literal, so a value must not outlive the text
// behind the entry.
struct TestcaseName {
    std::string_view class_name;
    std::string_view name;
};

// An integration or documentation entry is named whole under its kind word. A unit entry's name
// is a path: the part before its last "::" is the class name, the rest the name; a name without a
// path falls under the kind word, as do other entries.
TestcaseName testcase_name(const RegistryEntry& entry) {
    switch (entry.kind) {
        case EntryKind::integration_test: return {"integration", entry.name};
        case EntryKind::doc_test: return {"doctest", entry.name};
        case EntryKind::unit_test:
        case EntryKind::other: break;
    }
    // For "store::keys::parse" the last separator is at 11, so the class name is the first 11
    // characters, "store::keys", and the name starts at 13, "parse".
    const std::size_t separator = entry.name.rfind("::");
    if (separator == std::string_view::npos) {
        return {entry.kind == EntryKind::unit_test ? "unit" : "test", entry.name};
    }
    return {entry.name.substr(0, separator), entry.name.substr(separator + 2)};
}

}  // namespace

XmlReport::XmlReport(Sink& out, bool show_output) : out_(out), show_output_(show_output) {}

void XmlReport::run_start(std::uint64_t, std::optional<std::uint64_t>) {
    out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

void XmlReport::run_finish(const RunState& state) {
    out_.write("<testsuites>");
    // The counts come from the state and not from the testcases written below: nine ignored cases
    // give 9 tests, 9 skipped and no testcase.
    out_.write(R"(<testsuite name="test" package="test" id="0" errors="0" failures=")" +
               std::to_string(state.failed) + R"(" tests=")" + std::to_string(state.total) +
               R"(" skipped=")" + std::to_string(state.ignored) + R"(" >)");
    for (const Arrival& arrival : state.arrivals) write_testcase(arrival, state);
    out_.write("<system-out/>");
    out_.write("<system-err/>");
    out_.write("</testsuite>");
    out_.write("</testsuites>");
    out_.write("\n");
}

// The answers mirror what write_testcase puts out, so the two have to change together. A failed
// case shows its output whatever show_output_ says; a timed-out or ignored one does not.
bool XmlReport::reads_output_at_finish(ResultKind kind, const RunState&) const {
    switch (kind) {
        case ResultKind::ok:
        case ResultKind::benchmark: return show_output_;
        case ResultKind::failed:
        case ResultKind::failed_with_message: return true;
        case ResultKind::time_limit_exceeded:
        case ResultKind::ignored: return false;
    }
    // Reached only by a value outside the enumerators, and then the output is asked for.
    return true;
}

void XmlReport::write_testcase(const Arrival& arrival, const RunState& state) {
    const TestcaseName name = testcase_name(state.entry_of(arrival));
    // An untimed case has the time zero.
    const std::chrono::nanoseconds duration = arrival.duration.value_or(std::chrono::nanoseconds{0});
    // Ends without the closing bracket, so that a passing case can be finished as an empty element
    // while the others go on with content.
    const std::string opening = R"(<testcase classname=")" + xml_attribute_value(name.class_name) +
                                R"(" name=")" + xml_attribute_value(name.name) + R"(" time=")" +
                                seconds_text(duration) + "\"";
    const std::string_view output = state.captured_output_of(arrival);
    switch (arrival.kind) {
        case ResultKind::ok:
        case ResultKind::benchmark:  // measured, so written as passed; none arise in this suite
            out_.write(opening);
            if (output.empty() || !show_output_) {
                out_.write("/>");
                return;
            }
            out_.write("><system-out>");
            write_xml_character_data(out_, output);
            out_.write("</system-out>");
            out_.write("</testcase>");
            return;
        case ResultKind::failed:
        case ResultKind::failed_with_message:
            out_.write(opening + ">");
            if (arrival.kind == ResultKind::failed) {
                out_.write(R"(<failure type="assert"/>)");
            } else {
                out_.write(R"(<failure message=")" + xml_attribute_value(state.message_of(arrival)) +
                           R"(" type="assert"/>)");
            }
            if (!output.empty()) {
                out_.write("<system-out>");
                write_xml_character_data(out_, output);
                out_.write("</system-out>");
            }
            out_.write("</testcase>");
            return;
        case ResultKind::time_limit_exceeded:
            out_.write(opening + ">");
            out_.write(R"(<failure type="timeout"/>)");
            out_.write("</testcase>");
            return;
        case ResultKind::ignored: return;  // an ignored case has no testcase
    }
}

}  // namespace runner
