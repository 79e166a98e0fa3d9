#pragma once
// An expected home as a checkout keeps it. Version control keeps no empty directory, so one is
// stored as a directory holding only the empty file `.golden-empty`.

#include <string_view>

#include "snapshot/compare/home_tree.hpp"

namespace golden {

inline constexpr std::string_view empty_directory_marker = ".golden-empty";

// `tree` with each empty directory holding its marker.
Tree stored_form(const Tree& tree);

// The tree a stored one stands for: a directory holding only an empty marker, or nothing at all,
// is an empty directory; a marker beside other entries stands for nothing.
Tree from_stored_form(Tree stored);

}  // namespace golden
