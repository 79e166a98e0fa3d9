#include "platform/temp_dir.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/file.hpp"
#include "platform/interrupt.hpp"
#include "platform/process_scope.hpp"
#include "platform/random_name.hpp"
#include "platform/remove_tree.hpp"

namespace platform {

namespace {

constexpr int max_name_attempts = 65536;

}  // namespace

// A test engine's private area comes first: the engine points TMPDIR at a shared place.
TempDirChoice choose_system_temp_dir() {
    for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return {value, name};
        }
    }
    return {"/tmp", nullptr};
}

std::variant<TempDir, OsError> TempDir::create(const std::filesystem::path& parent) {
    // An interrupted run removes the directory, so it is recorded as it is made.
    interrupt::Recording recording;
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        std::filesystem::path candidate = parent / random_name(".tmp");
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            recording.path(candidate);
            return TempDir(std::move(candidate));
        }
        if (errno != EEXIST) {
            return OsError(errno);
        }
    }
    return OsError(EEXIST);
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        TempDir released(std::move(*this));
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

void TempDir::keep() {
    if (path_.empty()) return;
    interrupt::untrack_path(path_);
    path_.clear();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    if (ProcessScope* scope = ProcessScope::current()) {
        try {
            // Removed once the scope has ended what its children left running.
            scope->keep(path_);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    if (const auto failure = remove_tree(path_)) {
        (void)write_all(STDERR_FILENO, "warning: " + describe(*failure) + "\n");
    }
    // Removed before it is forgotten, so an interruption in between cannot leave it behind.
    interrupt::untrack_path(path_);
}

}  // namespace platform
