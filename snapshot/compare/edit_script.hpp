#pragma once
// The shortest edit script between two sequences, compared by element ids.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace golden {

// One step of an edit script: `keep` takes the next element of both sides, `remove` the next of
// the first side, `add` the next of the second.
enum class Step : std::uint8_t { keep, remove, add };

// The steps that turn `before` into `after` with the fewest removals and additions. Of the
// shortest scripts it is the one that keeps the common leading and trailing runs, and in between
// keeps an element as soon as both sides reach the same one, otherwise removes while removing
// still leads to a shortest script, and adds when it does not.
//
// Nothing when that script has more than `max_edits` removals and additions together.
//
// Ids are best numbered from 0: a flag is kept for each id up to the largest. Time grows with the
// total length times the number of edits among elements both sides hold (at most `max_edits`);
// memory with the length, plus about 3 * edits^1.5 positions at most.
std::optional<std::vector<Step>> shortest_edit_script(
    std::span<const std::uint32_t> before, std::span<const std::uint32_t> after,
    std::size_t max_edits = std::numeric_limits<std::size_t>::max());

}  // namespace golden
