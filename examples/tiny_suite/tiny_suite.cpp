// A tiny suite on the golden runner: a registry of its own, the print facility and failures.

#include <cstdint>
#include <string>
#include <string_view>

#include "golden/runner/assertions.hpp"
#include "golden/runner/capture.hpp"
#include "golden/runner/main/entry.hpp"
#include "golden/runner/failure.hpp"
#include "golden/runner/registry.hpp"

namespace {

// The code under test.
std::int64_t count_words(std::string_view text) {
    std::int64_t words = 0;
    bool in_word = false;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n';
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return words;
}

// A case passes by returning; a failed check raises a failure that the runner reports.
void counts_words_between_spaces() {
    runner::assert_equal(count_words("one two  three"), 3, "words in a sentence");
    runner::assert_equal(count_words("  padded  "), 1, "leading and trailing spaces");
}

void empty_text_has_no_words() {
    const std::int64_t words = count_words("");
    // Captured: shown with the case's failure, or with --show-output.
    runner::print_out("counted " + std::to_string(words) + " words\n");
    if (words != 0) runner::fail("empty text has " + std::to_string(words) + " words");
}

void splits_on_unicode_spaces() {
    runner::assert_equal(count_words("one\u00a0two"), 2, "a no-break space separates");
}

// The position that reports give for a case is the line of its registry entry.
constexpr runner::RegistryEntry entry(std::string_view name, runner::CaseFunction function,
                                      runner::SourcePosition where = runner::SourcePosition::current()) {
    return runner::RegistryEntry{
        .name = name,
        .source_file = where.file,
        .start_line = where.line,
        .start_column = where.column,
        .end_line = where.line,
        .end_column = where.column,
        .kind = runner::EntryKind::unit_test,
        .function = function,
    };
}

constexpr runner::RegistryEntry ignored(runner::RegistryEntry entry, std::string_view why) {
    entry.ignored = true;
    entry.ignore_message = why;
    return entry;
}

// In ascending byte order of name, the order in which the cases run and are listed.
const runner::RegistryEntry registry[] = {
    entry("counts_words_between_spaces", counts_words_between_spaces),
    entry("empty_text_has_no_words", empty_text_has_no_words),
    ignored(entry("splits_on_unicode_spaces", splits_on_unicode_spaces), "not supported yet"),
};

}  // namespace

int main(int argc, char* argv[]) {
    // Returns when every selected case passed; ends the process with status 101 otherwise.
    runner::run_tests(argc, argv, registry);
    return 0;
}
