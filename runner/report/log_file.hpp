#pragma once
// The log file of --logfile: one line per handled result or listed entry.

#include <string>
#include <string_view>

#include "runner/report/report.hpp"

namespace runner {

class LogFile {
public:
    // Creates the file, emptying an existing one; raises OutputError when it cannot.
    explicit LogFile(const std::string& path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void write_result(const CaseResult& result);
    void write_listed(std::string_view kind_word, const RegistryEntry& entry);

private:
    void write_line(std::string line);
    int fd_;
};

}  // namespace runner
