#pragma once
// The errors that main() answers with exit status 2; every other exception is an
// operational failure with status 1.

#include <stdexcept>

namespace vask {

// The command was given wrong arguments or an id it refuses; answered with the command's usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The environment names no place for the tool's state.
class NoStateRootError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vask
