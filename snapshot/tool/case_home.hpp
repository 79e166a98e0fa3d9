#pragma once
// A case's private home. With GOLDEN_KEEP_HOME on, the home of a case that fails stays where it
// is, named in the case output, for a look at what the tool left; its tools' processes still end.

#include <exception>
#include <filesystem>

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

private:
    platform::TempDir directory_;
    int failures_at_start_ = std::uncaught_exceptions();
};

}  // namespace golden
