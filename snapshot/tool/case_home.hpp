#pragma once
// A case's private home. With GOLDEN_KEEP_HOME on, the home of a case that fails stays where it
// is, named in the case output, for a look at what the tool left; its tools' processes still end.

#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "golden/platform/temp_dir.hpp"

namespace golden {

class CaseHome {
public:
    explicit CaseHome(platform::TempDir directory) : directory_(std::move(directory)) {}
    // A failure raised while the home lives passes through here on its way to the runner.
    ~CaseHome();
    CaseHome(CaseHome&&) = default;
    CaseHome& operator=(CaseHome&&) = delete;
    CaseHome(const CaseHome&) = delete;
    CaseHome& operator=(const CaseHome&) = delete;

    const std::filesystem::path& path() const { return directory_.path(); }

    // What the suite wrote as it made the home, when it says so: every file below the home by its
    // relative path ("/" between names) with its bytes, and nothing else but the directories above
    // them. Said, it spares a case reading the home back before the tool runs.
    void record_contents(std::map<std::string, std::string> files) { contents_ = std::move(files); }
    const std::optional<std::map<std::string, std::string>>& contents() const { return contents_; }

private:
    platform::TempDir directory_;
    std::optional<std::map<std::string, std::string>> contents_;
    int failures_at_start_ = std::uncaught_exceptions();
};

}  // namespace golden
