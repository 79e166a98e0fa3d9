#pragma once
// Whole-file operations, each giving the value or the OS error that stopped it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "file_descriptor.hpp"
#include "os_error.hpp"

namespace platform {

// What opening for writing does to a file that exists already; a missing one is created.
enum class ExistingFile { truncate, keep, append };

std::variant<FileDescriptor, OsError> open_for_writing(const std::filesystem::path& path,
                                                       ExistingFile existing);

// Writes all of `bytes`, retrying after interruptions and short writes. The descriptor form serves
// descriptors the caller does not own, such as the standard streams.
std::optional<OsError> write_all(int fd, std::string_view bytes);
inline std::optional<OsError> write_all(const FileDescriptor& file, std::string_view bytes) {
    return write_all(file.get(), bytes);
}

std::variant<std::string, OsError> read_file(const std::filesystem::path& path);
// The bytes from an open file's position to its end. `regular_size`, the size that fstat gave a
// regular file read from its start, spares the read that would only find the end: such a read comes
// short of what it asked for only there.
std::variant<std::string, OsError> read_to_end(
    const FileDescriptor& file, std::optional<std::size_t> regular_size = std::nullopt);

// Why a file the caller expects to be a regular one was not read: the system's error, or what
// stood there instead.
class ReadError {
public:
    explicit ReadError(OsError error) : error_(error) {}
    // `what` names the kind of entry found, such as "a FIFO".
    static ReadError not_regular(std::string what) { return ReadError(std::move(what)); }

    // The system's error code, or 0 for an entry that is not a regular file.
    int code() const { return error_ ? error_->code() : 0; }
    // "No such file or directory (os error 2)", or "it is a FIFO, not a regular file".
    std::string describe() const;

private:
    explicit ReadError(std::string what) : what_(std::move(what)) {}

    std::optional<OsError> error_;
    std::string what_;
};

// The bytes of the regular file at `path` (a link to one is followed). Anything else is refused
// without being opened for reading: a FIFO would hold the reader for ever, a device may act.
std::variant<std::string, ReadError> read_regular_file(const std::filesystem::path& path);

// The same for `name` in the open directory `directory_fd`. When a listing of that directory has
// just said it is a regular file, `listed_regular` spares the look before the opening; the opened
// file is still checked, and a FIFO swapped in meanwhile is refused unread.
std::variant<std::string, ReadError> read_regular_file_at(int directory_fd, const char* name,
                                                          bool listed_regular = false);

// Creates the file or empties an existing one, then writes `bytes`. An error from closing counts:
// it may be the first sign that the bytes never reached the disk.
std::optional<OsError> write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
