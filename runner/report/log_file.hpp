#pragma once
// The log file of --logfile: one line per handled result or listed entry, and nothing else of the
// run.

#include <string>
#include <string_view>

#include "platform/file_descriptor.hpp"
#include "runner/report/report.hpp"

namespace runner {

class LogFileReport final : public Report {
public:
    // Creates the file, emptying an existing one; raises OutputError when it cannot.
    explicit LogFileReport(const std::string& path);

    void case_result(const CaseResult& result, const RunState& state) override;
    bool reads_output_at_finish(ResultKind, const RunState&) const override { return false; }
    void case_discovered(const RegistryEntry& entry, std::string_view kind_word) override;

private:
    void write_line(std::string line);
    platform::FileDescriptor file_;
};

}  // namespace runner
