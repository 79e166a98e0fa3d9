#pragma once
// A data case's expectations as update mode reaches them: `expected/` and `expected/home/` opened
// inside the case's directory without following a link, so that nothing written or removed there
// can land outside the case, whatever the case's files hold.

#include <filesystem>
#include <optional>

#include "golden/platform/directory.hpp"
#include "golden/runner/source_position.hpp"

namespace golden {

class ExpectedFiles {
public:
    // Opens what exists already in `case_directory`, which must outlive this. A symbolic link at
    // `expected` or at `expected/home`, or anything else there that is no directory, fails the
    // case at `where` before anything is written.
    ExpectedFiles(const platform::Directory& case_directory, runner::SourcePosition where);

    // The case's `expected/`, for messages.
    const std::filesystem::path& path() const { return path_; }

    // `expected/` as it stands, or nullptr when the case has none.
    const platform::Directory* existing() const { return expected_ ? &*expected_ : nullptr; }

    // `expected/`, made when it is missing.
    const platform::Directory& directory(runner::SourcePosition where);
    // `expected/home/`: made when it is missing and `create` is set, otherwise nullptr then.
    const platform::Directory* home(bool create, runner::SourcePosition where);

private:
    const platform::Directory& case_;
    std::filesystem::path path_;
    std::optional<platform::Directory> expected_;
    std::optional<platform::Directory> home_;
};

}  // namespace golden
