#pragma once
// Starting a child with its three standard streams on pipes: the pieces the process runner builds on.

#include <sys/types.h>
#include <variant>

#include "platform/file_descriptor.hpp"
#include "platform/os_error.hpp"
#include "platform/command.hpp"

namespace platform {

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

// A pipe whose ends are closed on exec and lie above the standard three descriptors.
std::variant<Pipe, OsError> make_pipe();

struct ChildPipes {
    Pipe input;
    Pipe output;
    Pipe error;
};

// Starts `command` in a session of its own with the child's ends of `pipes` as its standard
// streams, a clean signal mask and default signal dispositions.
std::variant<pid_t, OsError> spawn(const Command& command, ChildPipes& pipes);

}  // namespace platform
