#include "platform/process_arguments.hpp"

namespace platform {
namespace {

// Written once before main and only read afterwards; never destroyed, so it outlives every reader.
const std::vector<std::string>* saved_arguments = nullptr;

#ifdef __GLIBC__
// The C library calls the functions of .init_array with the program's own argc and argv, before any
// code of the program could change them, and without needing /proc.
void save_arguments(int count, char** values, char** /*environment*/) {
    if (count >= 0 && values != nullptr) {
        saved_arguments = new std::vector<std::string>(values, values + count);
    }
}

[[gnu::section(".init_array"), gnu::used]] void (*const save_at_start)(int, char**, char**) =
    &save_arguments;
#endif

}  // namespace

std::optional<std::vector<std::string>> process_arguments() {
    if (saved_arguments == nullptr) return std::nullopt;
    return *saved_arguments;
}

}  // namespace platform
