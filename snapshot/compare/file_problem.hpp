#pragma once
// How a reader of the user's files refuses one: by line, so that the user can go to it.

#include <cstddef>
#include <string>

namespace golden {

// What is wrong in a file, and on which line (counted from 1).
struct FileProblem {
    std::size_t line = 0;
    std::string problem;

    bool operator==(const FileProblem&) const = default;
};

}  // namespace golden
