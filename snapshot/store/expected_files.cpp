/*
 * Opens a data case's `expected` and `expected/home` directories, each from the handle of the one
 * above it. The constructor takes what exists without making anything, and the accessors later
 * make what is missing and keep the handle, so a repeated call returns the same directory.
 */
#include "snapshot/store/expected_files.hpp"

#include <cerrno>
#include <variant>

#include "golden/runner/failure.hpp"

namespace golden {
namespace {

using platform::Directory;
using platform::OsError;

// The subdirectory `name` of `parent`, or nothing when it is missing and not to be made.
std::optional<Directory> subdirectory(const Directory& parent, const char* name, bool create,
                                      runner::SourcePosition where) {
    auto child = parent.child(name, create);
    if (const auto* error = std::get_if<OsError>(&child)) {
        const std::string path = (parent.path() / name).string();
        // A missing directory is a normal answer only when it was not to be made. With `create`,
        // ENOENT falls to the default case and fails.
        if (error->code() == ENOENT && !create) return std::nullopt;
        switch (error->code()) {
            case ELOOP:
                runner::fail(path + " is a symbolic link: a data case's expectations lie inside its "
                                    "directory, so the link is not followed and nothing was written",
                             where);
            case ENOTDIR:
                runner::fail(path + " is not a directory: a data case's expectations are one",
                             where);
            default:
                runner::fail("Failed to open " + path + ": " + error->describe(), where);
        }
    }
    // Reached only with a directory in hand: the error branches above have no break and count on
    // runner::fail not returning.
    return std::move(std::get<Directory>(child));
}

}  // namespace

ExpectedFiles::ExpectedFiles(const Directory& case_directory, runner::SourcePosition where)
    : case_(case_directory), path_(case_directory.path() / "expected") {
    expected_ = subdirectory(case_, "expected", false, where);
    if (expected_) home_ = subdirectory(*expected_, "home", false, where);
}

const Directory& ExpectedFiles::directory(runner::SourcePosition where) {
    if (!expected_) expected_ = subdirectory(case_, "expected", true, where);
    return *expected_;
}

// Without `create` this does not look at the disk again; it answers from what the constructor
// found or an earlier call made. With `create`, directory() runs first, so `expected` exists
// before `home` is made in it.
const Directory* ExpectedFiles::home(bool create, runner::SourcePosition where) {
    if (!home_ && create) home_ = subdirectory(directory(where), "home", true, where);
    return home_ ? &*home_ : nullptr;
}

}  // namespace golden
