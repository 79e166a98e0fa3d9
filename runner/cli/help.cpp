/*
 * Builds the help text from the option table. help_text writes the usage line, then one entry per
 * option that is not hidden, then fixed closing paragraphs. Each entry comes from option_row,
 * which lays out the names on the left and places the description, wrapped by wrap_description, in
 * a column on the right.
 */
#include "runner/cli/help.hpp"

#include <cstddef>
#include <vector>

#include "runner/cli/options.hpp"

namespace runner {

namespace {

// Descriptions start after 24 characters and take up to 54 more, so a wrapped row ends by column
// 78.
constexpr std::size_t description_column = 24;
constexpr std::size_t description_width = 54;

// The raw string ends with one line feed, which becomes the final line feed of the whole help
// text.
constexpr std::string_view closing_paragraphs =
    R"(The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may
be passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag when running tests (set it to 1).

By default, the tests are run in alphabetical order. Use --shuffle to run
the tests in random order. Pass the generated "shuffle seed" to
--shuffle-seed to run the tests in the same order again. Note that
--shuffle and --shuffle-seed do not affect whether the tests are run in
parallel.

All tests have their standard output and standard error captured by default.
This can be overridden with the --no-capture flag to a value other than "0".
Logging is not captured by default.

Test Attributes:

    `.function = name` - Makes the registry entry a test: the runner calls
                         name, a function that takes nothing and returns
                         nothing, and the test passes when it returns.
    `.benchmark = true` - Makes the entry a benchmark, which runs after the
                          tests when --bench is given.
    `.failure_expectation` - The test passes only when it fails: set it to
                             {Mode::any} for any failure, or to
                             {Mode::containing, "text"} for a failure whose
                             message must contain "text".
    `.ignored = true` - Leaves the test out of normal runs; it is run with
                        --ignored or --include-ignored.
)";

// Compares against a fixed set, so the result does not depend on the locale and negative char
// values are harmless.
bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Runs of white space vanish here, so the aligned "auto   = colorize" in the table is printed as
// "auto = colorize". The returned views point into the caller's text and are valid only as long as
// it is.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t position = 0;
    while (position < line.size()) {
        while (position < line.size() && is_white_space(line[position])) ++position;
        const std::size_t start = position;
        while (position < line.size() && !is_white_space(line[position])) ++position;
        // Trailing white space leaves start at the end of the line; the check keeps that from
        // adding an empty word.
        if (position > start) words.push_back(line.substr(start, position - start));
    }
    return words;
}

// Each line of the description becomes rows of at most `description_width` characters (a
// longer single word stands alone); lines without words give no row.
std::vector<std::string> wrap_description(std::string_view description) {
    std::vector<std::string> rows;
    std::size_t line_start = 0;
    // After the last line, line_start becomes size + 1 and ends the loop. Equality is still
    // allowed in, where substr gives an empty line and so no row.
    while (line_start <= description.size()) {
        std::size_t line_end = description.find('\n', line_start);
        if (line_end == std::string_view::npos) line_end = description.size();
        // A fresh row for each source line means that text on either side of a "\n" is never
        // joined.
        std::string row;
        for (const std::string_view word : words_of(description.substr(line_start, line_end - line_start))) {
            // The 1 is the joining space: a row of 49 characters takes a word of 4 (54 in all) but
            // not one of 5. An empty row takes a word of any length.
            if (!row.empty() && row.size() + 1 + word.size() > description_width) {
                rows.push_back(std::move(row));
                // A moved-from string has unspecified contents, so it must be cleared before the
                // next word is appended.
                row.clear();
            }
            if (!row.empty()) row.push_back(' ');
            row.append(word);
        }
        if (!row.empty()) rows.push_back(std::move(row));
        line_start = line_end + 1;
    }
    return rows;
}

std::string option_row(const OptionSpec& option) {
    std::string row = "    ";
    if (option.short_name != '\0') {
        row += '-';
        row += option.short_name;
        row += option.long_name.empty() ? " " : ", ";
    } else {
        // As wide as a letter with its dash, comma and space, so that long names line up with or
        // without a short one.
        row += "    ";
    }
    if (!option.long_name.empty()) {
        row += "--";
        row += option.long_name;
        row += ' ';
    }
    row += option.placeholder;

    const std::string indent(description_column, ' ');
    // "-Z unstable-options" with its indent is 23 characters and gets one space of padding. From
    // 24 on there is no room for a gap, so the description starts on the next line.
    if (row.size() < description_column) {
        row.resize(description_column, ' ');
    } else {
        row += '\n';
        row += indent;
    }
    bool first = true;
    for (const std::string& line : wrap_description(option.description)) {
        // The first line follows the names or the indent already written; later ones need their
        // own break and indent.
        if (!first) {
            row += '\n';
            row += indent;
        }
        row += line;
        first = false;
    }
    return row;
}

}  // namespace

std::string help_text(std::string_view program_name) {
    std::string text = "Usage: ";
    text += program_name;
    text += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
    for (const OptionSpec& option : option_table) {
        if (option.hidden) continue;
        text += option_row(option);
        text += '\n';
    }
    // The last row has already ended its line, so this leaves two blank lines.
    text += "\n\n";
    text += closing_paragraphs;
    return text;
}

}  // namespace runner
