#pragma once
// An operating-system error code with the two descriptions that messages use.

#include <string>

namespace platform {

class OsError {
public:
    explicit OsError(int code) : code_(code) {}

    int code() const { return code_; }
    // A short name of the error's kind, such as "not found" or "permission denied".
    std::string kind() const;
    // The system's text and the code: "No such file or directory (os error 2)".
    std::string describe() const;
    // The code, its kind and the system's text:
    // "No such file or directory (os error 2, kind: not found)".
    std::string diagnostic() const;

private:
    int code_;
};

}  // namespace platform
