#pragma once
// Readable views of a failed comparison: tool output as text a person can compare.

#include <cstddef>
#include <string>
#include <string_view>

namespace golden {

// `bytes` decoded as UTF-8 (ill-formed parts replaced) with every control character but the line
// feed shown as its Unicode control picture.
std::string visible_text(std::string_view bytes);

// A shortest line diff of `expected` against `actual`: each line of `expected` alone starts with
// "-", of `actual` alone with "+", common lines with " "; long runs of common lines are shortened,
// and a last line without a line feed is followed by a line that says so. `coloured`: removed
// lines in red, added lines in green.
//
// A diff of more than `max_edits` removed and added lines shows only its first changes, and then
// one line that counts the lines of each side it leaves out: its cost stays linear in the texts.
constexpr std::size_t diff_max_edits = 1000;
std::string line_diff(std::string_view expected, std::string_view actual, bool coloured = false,
                      std::size_t max_edits = diff_max_edits);

}  // namespace golden
