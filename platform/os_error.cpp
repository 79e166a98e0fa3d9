/*
 * Turns an error code into text for messages. The system's wording comes from strerror_r, with a
 * fallback of its own when that yields nothing, while the kind comes from a fixed table that does
 * not depend on the locale. Both descriptions are built from these, so they always carry the
 * number even when the code is unknown.
 */
#include "platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// strerror_r comes in two shapes; these overloads accept either.
[[maybe_unused]] const char* message_from(int result, const char* buffer) {
    // The POSIX shape returns a status and writes the text into the buffer, which counts only when
    // the status is 0.
    return result == 0 ? buffer : nullptr;
}
// The GNU shape returns the text itself, which may lie outside the buffer, so the buffer is
// ignored.
[[maybe_unused]] const char* message_from(const char* result, const char*) {
    return result;
}

std::string system_text(int code) {
    char buffer[256] = {};
    // Overload resolution on strerror_r's return type picks the shape; the other overload stays
    // unused.
    const char* text = message_from(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0') {
        return "Unknown error " + std::to_string(code);
    }
    // Copied into the returned string here, before `buffer` goes out of scope.
    return text;
}

}  // namespace

std::string OsError::kind() const {
    switch (code_) {
    case ENOENT: return "not found";
    case EACCES:
    case EPERM: return "permission denied";
    case EEXIST: return "already exists";
    case EINTR: return "interrupted";
    case EINVAL: return "invalid input";
    case EPIPE: return "broken pipe";
    // EWOULDBLOCK has the same value on Linux, where a case of its own would not compile.
    case EAGAIN: return "would block";
    case ENOMEM: return "out of memory";
    case EBUSY: return "resource busy";
    case ENOTEMPTY: return "directory not empty";
    case EISDIR: return "is a directory";
    case ENOTDIR: return "not a directory";
    case EROFS: return "read-only filesystem";
    case EMFILE:
    case ENFILE: return "too many open files";
    case E2BIG: return "argument list too long";
    case ENOSPC: return "storage full";
    case EDQUOT: return "quota exceeded";
    case EFBIG: return "file too large";
    case ENAMETOOLONG: return "invalid filename";
    case ELOOP: return "filesystem loop";
    case EXDEV: return "crosses devices";
    case ETXTBSY: return "executable file busy";
    case EMLINK: return "too many links";
    case ESPIPE: return "not seekable";
    case EDEADLK: return "deadlock";
    case ENOSYS:
    case EOPNOTSUPP: return "unsupported";
    case ETIMEDOUT: return "timed out";
    case ECONNREFUSED: return "connection refused";
    case ECONNRESET: return "connection reset";
    case ECONNABORTED: return "connection aborted";
    case ENOTCONN: return "not connected";
    case EADDRINUSE: return "address in use";
    case EADDRNOTAVAIL: return "address not available";
    case ENETDOWN: return "network down";
    case ENETUNREACH: return "network unreachable";
    case EHOSTUNREACH: return "host unreachable";
    case ESTALE: return "stale network file handle";
    default: return "uncategorized";
    }
}

std::string OsError::describe() const {
    return system_text(code_) + " (os error " + std::to_string(code_) + ")";
}

std::string OsError::diagnostic() const {
    return system_text(code_) + " (os error " + std::to_string(code_) + ", kind: " + kind() + ")";
}

}  // namespace platform
