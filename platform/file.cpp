/*
 * Reads and writes whole files with plain system calls, retrying reads and writes that a signal
 * interrupted. Paths become descriptors first, and the loops in write_all and read_to_end then
 * work on the descriptor alone. Reading a regular file adds a check of the type before the open
 * and another on the opened file, so the second one holds for the very file whose bytes are
 * returned.
 */
#include "platform/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::variant<FileDescriptor, OsError> open_for_writing(const std::filesystem::path& path,
                                                       ExistingFile existing) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    switch (existing) {
        case ExistingFile::truncate: flags |= O_TRUNC; break;
        case ExistingFile::keep: break;
        case ExistingFile::append: flags |= O_APPEND; break;
    }
    // The umask narrows this mode, and it counts only when the file is created.
    FileDescriptor file(::open(path.c_str(), flags, 0666));
    if (!file.is_open()) return OsError(errno);
    return file;
}

std::optional<OsError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return OsError(errno);
        }
        // A short write leaves the rest for the next round: if 4 of 10 bytes were taken, 6 remain.
        // Empty input makes no call at all.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

std::variant<std::string, OsError> read_to_end(const FileDescriptor& file,
                                               std::optional<std::size_t> regular_size) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return OsError(errno);
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
        // Both conditions are needed. A file of 200000 bytes takes three full reads and one of
        // 3392, and ends there without a further read; one of exactly 65536 fills the buffer, so
        // another read has to find the end. Without a known size the comparison is false and only
        // a read of 0 ends the loop.
        if (static_cast<std::size_t>(count) < sizeof buffer && bytes.size() == regular_size) {
            return bytes;
        }
    }
}

namespace {

std::string kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a file";
}

// A directory is refused as reading it would be.
ReadError refused(mode_t mode) {
    return S_ISDIR(mode) ? ReadError(OsError(EISDIR)) : ReadError::not_regular(kind_of(mode));
}

}  // namespace

std::variant<std::string, OsError> read_file(const std::filesystem::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open()) return OsError(errno);
    return read_to_end(file);
}

std::string ReadError::describe() const {
    return error_ ? error_->describe() : "it is " + what_ + ", not a regular file";
}

std::variant<std::string, ReadError> read_regular_file(const std::filesystem::path& path) {
    // AT_FDCWD resolves a relative path against the current directory, as a plain open would.
    return read_regular_file_at(AT_FDCWD, path.c_str());
}

std::variant<std::string, ReadError> read_regular_file_at(int directory_fd, const char* name,
                                                          bool listed_regular) {
    struct stat status {};
    if (!listed_regular) {
        // Flags of 0 follow a link, so the type checked is that of its target.
        if (::fstatat(directory_fd, name, &status, 0) != 0) return ReadError(OsError(errno));
        if (!S_ISREG(status.st_mode)) return refused(status.st_mode);
    }
    // Something swapped in after the look must not hold the open either.
    const FileDescriptor file(
        ::openat(directory_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.is_open()) return ReadError(OsError(errno));
    // Asks the descriptor, not the name, which may lead elsewhere by now. O_NONBLOCK let the open
    // return even for a FIFO without a writer, and this check refuses it unread.
    if (::fstat(file.get(), &status) != 0) return ReadError(OsError(errno));
    if (!S_ISREG(status.st_mode)) return refused(status.st_mode);
    auto content = read_to_end(file, static_cast<std::size_t>(status.st_size));
    if (auto* error = std::get_if<OsError>(&content)) return ReadError(*error);
    // Moved because the string goes into a different variant type and would be copied otherwise.
    return std::move(std::get<std::string>(content));
}

std::optional<OsError> write_file(const std::filesystem::path& path, std::string_view bytes) {
    auto opened = open_for_writing(path, ExistingFile::truncate);
    if (auto* error = std::get_if<OsError>(&opened)) return *error;
    FileDescriptor file = std::move(std::get<FileDescriptor>(opened));
    std::optional<OsError> error = write_all(file, bytes);
    // Closes after a failed write too, but the earlier error is the one reported.
    if (::close(file.release()) != 0 && !error) error = OsError(errno);
    return error;
}

}  // namespace platform
