#include "runner/report/log_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "runner/report/console_text.hpp"
#include "runner/report/output.hpp"

namespace runner {

LogFileReport::LogFileReport(const std::string& path)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (fd_ < 0) throw OutputError(platform::OsError(errno).describe());
}

LogFileReport::~LogFileReport() { ::close(fd_); }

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

void LogFileReport::write_line(std::string line) {
    line += '\n';
    FdSink(fd_).write(line);
}

}  // namespace runner
