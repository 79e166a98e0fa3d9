/*
 * Decides whether a run's output may replace a golden file, and writes it if so.
 * update_golden_file asks not_recordable first, then hands over to write_golden_file, which makes
 * the directories, replaces the file and records the update. The holds_ functions only read, and
 * answer false for a file that cannot be read.
 */
#include "tests/golden_update.hpp"

#include <cstring>
#include <variant>

#include "golden/platform/file.hpp"
#include "golden/platform/replace_file.hpp"
#include "golden/platform/utf8.hpp"
#include "golden/runner/capture.hpp"
#include "golden/runner/failure.hpp"
#include "tests/exit_code_text.hpp"
#include "tests/update_log.hpp"

namespace golden {

std::string signal_text(int signal) {
    // Gives the name without its SIG prefix, or null for an unknown number, which is then shown
    // alone.
    const char* name = ::sigabbrev_np(signal);
    return std::to_string(signal) + (name != nullptr ? " (SIG" + std::string(name) + ")" : "");
}

std::optional<std::string> not_recordable(const platform::CapturedOutput& output) {
    // Tested first, so a run that also ended by a signal is reported as over its time limit.
    if (output.timed_out) return "the tool ran longer than its time limit and was stopped";
    if (const auto signal = output.status.signal()) {
        return "the tool was ended by signal " + signal_text(*signal);
    }
    if (output.output_cut_off()) {
        return "something the tool started kept its output open, so reading was cut off";
    }
    return std::nullopt;
}

bool update_golden_file(const std::filesystem::path& path, std::string_view bytes,
                        const platform::CapturedOutput& output, runner::SourcePosition where) {
    if (const auto reason = not_recordable(output)) {
        runner::print_err("note: " + path.string() + " was not updated: " + *reason + "\n");
        return false;
    }
    write_golden_file(path, bytes, where);
    return true;
}

// Does not look at how the run ended; a caller that skips update_golden_file has to ask
// not_recordable itself.
void write_golden_file(const std::filesystem::path& path, std::string_view bytes,
                       runner::SourcePosition where) {
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    // When the directories could not be made, replace_file is not tried, and that first error is
    // the one reported.
    const auto error = made ? std::optional(platform::OsError(made.value()))
                            : platform::replace_file(path, bytes);
    if (error) runner::fail("Failed to write " + path.string() + ": " + error->describe(), where);
    record_update(path);
}

bool holds_exit_code(const std::filesystem::path& path, std::int32_t code) {
    const auto content = platform::read_regular_file(path);
    const auto* text = std::get_if<std::string>(&content);
    // The text must be valid UTF-8 before it is parsed; holds_bytes compares raw bytes and needs
    // no such check.
    if (text == nullptr || !platform::is_valid_utf8(*text)) return false;
    const auto parsed = parse_exit_code(*text);
    return std::holds_alternative<std::int32_t>(parsed) && std::get<std::int32_t>(parsed) == code;
}

bool holds_bytes(const std::filesystem::path& path, std::string_view bytes) {
    const auto content = platform::read_regular_file(path);
    const auto* text = std::get_if<std::string>(&content);
    return text != nullptr && *text == bytes;
}

}  // namespace golden
