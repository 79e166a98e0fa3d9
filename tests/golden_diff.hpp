#pragma once
// Readable views of a failed comparison: tool output as text a person can compare.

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
std::string line_diff(std::string_view expected, std::string_view actual, bool coloured = false);

}  // namespace golden
