/*
 * Builds one text about a failed check and hands it to the case output in a single call.
 */
#include "snapshot/tool/golden_mismatch.hpp"

#include <string>

#include "golden/runner/capture.hpp"
#include "snapshot/compare/golden_diff.hpp"
#include "snapshot/tool/tool_run.hpp"

namespace golden {

void print_mismatch(const std::filesystem::path& path, const platform::CapturedOutput& output,
                    std::optional<std::string_view> expected_stdout) {
    std::string text = "\ngolden file: " + path.string() + "\n";
    if (const auto signal = output.status.signal()) {
        text += "the tool was ended by signal " + signal_text(*signal) + "\n";
    }
    // An absent value leaves the diff out; an empty one is still an expectation and is compared.
    if (expected_stdout) {
        text += "--- expected (the golden file)\n+++ actual (the tool's standard output)\n";
        text += line_diff(*expected_stdout, output.standard_output,
                          runner::colour_in_case_output());
    }
    text += "the tool's standard error:\n";
    text += visible_text(output.standard_error);
    // Looks at the whole text, so when nothing follows the heading, its own newline is enough.
    if (!text.ends_with('\n')) text += '\n';
    runner::print_out(text);
}

}  // namespace golden
