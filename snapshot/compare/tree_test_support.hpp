#pragma once
// Trees on disk for the tests of what reads and writes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <variant>

#include "golden/platform/directory.hpp"
#include "golden/platform/temp_dir.hpp"
#include "snapshot/compare/home_tree.hpp"

namespace golden::tree_test {

namespace fs = std::filesystem;

inline platform::TempDir temp_dir() {
    return std::get<platform::TempDir>(platform::TempDir::create());
}

// Writes `content` at `path`, making the directories above it.
inline void write(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline platform::Directory opened(const fs::path& path) {
    return std::get<platform::Directory>(platform::Directory::open(path));
}

// The tree below `top`; a read error fails the test.
inline Tree tree_at(const fs::path& top) {
    auto read = read_tree(opened(top));
    if (const auto* error = std::get_if<std::string>(&read)) ADD_FAILURE() << *error;
    return std::holds_alternative<Tree>(read) ? std::get<Tree>(read) : Tree{};
}

}  // namespace golden::tree_test
