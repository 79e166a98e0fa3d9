/*
 * Writes one plain text line to a file for each result and each listed entry. The file is opened
 * during construction, and both event methods build their text in a local string and pass it to a
 * shared helper that ends the line and writes it. Failures to open or to write become OutputError
 * with the system's description.
 */
#include "runner/report/log_file.hpp"

#include <variant>

#include "platform/file.hpp"
#include "runner/report/console_text.hpp"
#include "runner/report/output.hpp"

namespace runner {

namespace {

// The open call returns either a descriptor or an error. The descriptor is moved out of the local
// variant, so that ownership passes to the report.
platform::FileDescriptor create_log(const std::string& path) {
    auto opened = platform::open_for_writing(path, platform::ExistingFile::truncate);
    if (auto* error = std::get_if<platform::OsError>(&opened)) throw OutputError(error->describe());
    return std::move(std::get<platform::FileDescriptor>(opened));
}

}  // namespace

LogFileReport::LogFileReport(const std::string& path) : file_(create_log(path)) {}

void LogFileReport::case_result(const CaseResult& result, const RunState&) {
    std::string line;
    switch (result.kind) {
        case ResultKind::ok: line = "ok"; break;
        case ResultKind::failed: line = "failed"; break;
        case ResultKind::failed_with_message: line = "failed: " + result.message; break;
        case ResultKind::ignored:
            line = "ignored";
            if (result.entry.ignore_message) {
                line += ": ";
                line += *result.entry.ignore_message;
            }
            break;
        case ResultKind::benchmark: line = "bench"; break;
        case ResultKind::time_limit_exceeded: line = "failed (time limit exceeded)"; break;
    }
    line += ' ';
    line += result.entry.name;
    // The time is added only when measured: 1200ms on slow_case ends the line with slow_case
    // <1.200s>.
    if (result.duration) {
        line += " <";
        line += format_case_duration(*result.duration);
        line += '>';
    }
    write_line(std::move(line));
}

void LogFileReport::case_discovered(const RegistryEntry& entry, std::string_view kind_word) {
    std::string line(kind_word);
    line += ' ';
    line += entry.name;
    write_line(std::move(line));
}

// Takes the string by value to add the line feed in place, so text and line end go out in one
// call.
void LogFileReport::write_line(std::string line) {
    line += '\n';
    if (const auto error = platform::write_all(file_, line)) throw OutputError(error->describe());
}

}  // namespace runner
