#pragma once
// What runs did to a home: the entries they made or changed, and those they removed, judged
// against the home as it was set up. Recording only that keeps a case's expectations free of what
// the case itself put there.

#include <string>
#include <vector>

#include "snapshot/compare/home_tree.hpp"

namespace golden {

struct HomeChange {
    Tree changed;                      // new or changed entries, as they are after the runs
    std::vector<std::string> removed;  // entries of the home as set up that are gone, in order

    bool operator==(const HomeChange&) const = default;
};

// The change from `before` to `after`. A directory counts as unchanged while it stays a
// directory, empty or not; an entry that is gone because a file took its directory's place is
// removed, and the file is changed.
HomeChange home_change(const Tree& before, const Tree& after);

// Whether `path` is an entry of `tree` or a directory above one.
bool holds_path(const Tree& tree, const std::string& path);

}  // namespace golden
