#pragma once
// A uniquely named private directory that is removed with everything in it when released.

#include <filesystem>
#include <variant>

#include "os_error.hpp"

namespace platform {

struct TempDirChoice {
    std::filesystem::path path;
    const char* variable;  // the variable that named it, or nullptr for the default
};

// TEST_TMPDIR, else TMPDIR, when set and not empty; otherwise /tmp.
TempDirChoice choose_system_temp_dir();
inline std::filesystem::path system_temp_dir() { return choose_system_temp_dir().path; }

class TempDir {
public:
    // Creates ".tmp" plus six random characters of A-Z, a-z, 0-9 inside `parent`, mode 0700,
    // drawing a new name on a clash.
    static std::variant<TempDir, OsError> create(const std::filesystem::path& parent = system_temp_dir());

    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Removes the directory recursively without following symbolic links, or leaves that to the
    // thread's ProcessScope when one is open. What cannot be removed is named in one line on
    // standard error (by the scope's owner, when a scope removes it).
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }

    // Leaves the directory in place for good: neither this object, a ProcessScope nor the end of
    // an interrupted run removes it.
    void keep();

private:
    explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace platform
