#include "platform/replace_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/interrupt.hpp"

namespace platform {
namespace {

// The temporary file until it has been renamed: removed otherwise, and recorded meanwhile, so an
// interrupted process removes it too.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& beside)
        : path_((beside.parent_path() / ("." + beside.filename().string() + ".XXXXXX")).string()) {
        interrupt::Recording recording;
        file_ = FileDescriptor(::mkstemp(path_.data()));
        if (!file_.is_open()) {
            error_ = OsError(errno);
            return;
        }
        recording.path(path_);
    }
    ~TemporaryFile() {
        if (error_) return;
        if (!renamed_) ::unlink(path_.c_str());
        interrupt::untrack_path(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Why the file could not be made, if it could not.
    const std::optional<OsError>& error() const { return error_; }
    FileDescriptor& file() { return file_; }

    std::optional<OsError> rename_to(const std::filesystem::path& path) {
        if (::rename(path_.c_str(), path.c_str()) != 0) return OsError(errno);
        renamed_ = true;
        return std::nullopt;
    }

private:
    std::string path_;
    FileDescriptor file_;
    std::optional<OsError> error_;
    bool renamed_ = false;
};

}  // namespace

std::optional<OsError> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    TemporaryFile temporary(path);
    if (temporary.error()) return temporary.error();
    const int fd = temporary.file().get();
    struct stat made {};
    if (::fstat(fd, &made) != 0) return OsError(errno);
    if (replacing && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return OsError(errno);
    }
    if (::fchmod(fd, replacing ? old.st_mode & 07777 : 0644) != 0) return OsError(errno);
    if (auto error = write_all(temporary.file(), bytes)) return error;
    if (::close(temporary.file().release()) != 0) return OsError(errno);
    return temporary.rename_to(path);
}

}  // namespace platform
