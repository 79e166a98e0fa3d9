/*
 * Composes the console texts as plain strings, and writes the results section straight to a sink
 * through a PieceWriter. Both duration formats share one integer routine and differ only in their
 * number of decimals. The summary takes its counters from the run state as they stand, so it must
 * be built once the results have been counted.
 */
#include "runner/report/console_text.hpp"

#include <algorithm>

#include "platform/utf8.hpp"
#include "runner/report/colour.hpp"
#include "runner/report/piece_writer.hpp"

namespace runner {

namespace {

constexpr std::uint64_t power_of_ten(int exponent) {
    std::uint64_t value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return value;
}

// Integer arithmetic on the nanosecond count, so no binary fraction ever decides a rounding.
std::string format_seconds(std::chrono::nanoseconds duration, int decimals) {
    // `decimals` must lie between 1 and 8: with 0 the zero padding below would wrap around, and
    // with 9 the unit is 1, whose half is 0, so exact counts would pass for ties.
    const std::int64_t count = duration.count();
    // Negation in unsigned arithmetic also covers the most negative count.
    const std::uint64_t magnitude =
        count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const std::uint64_t unit = power_of_ten(9 - decimals);
    std::uint64_t units = magnitude / unit;
    const std::uint64_t remainder = magnitude % unit;
    // A tie rounds up only from an odd count. With two decimals the unit is 10,000,000 ns:
    // 15,000,000 ns is 1 unit and a half and becomes 2 ("0.02s"), while 25,000,000 ns stays at 2.
    if (remainder > unit / 2 || (remainder == unit / 2 && units % 2 == 1)) ++units;

    const std::uint64_t scale = power_of_ten(decimals);
    const std::string fraction = std::to_string(units % scale);
    // The sign is dropped when the value rounds to nothing, so -400,000 ns gives "0.000s" and not
    // "-0.000s".
    std::string text = count < 0 && units != 0 ? "-" : "";
    text += std::to_string(units / scale);
    text += '.';
    // Restores the leading zeros lost by to_string: 5 units at three decimals become "005". The
    // remainder by `scale` never has more than `decimals` digits.
    text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += fraction;
    text += 's';
    return text;
}

}  // namespace

std::string format_case_duration(std::chrono::nanoseconds duration) {
    return format_seconds(duration, 3);
}

std::string format_run_duration(std::chrono::nanoseconds duration) {
    return format_seconds(duration, 2);
}

std::string_view test_noun(std::uint64_t count) {
    return count == 1 ? "test" : "tests";
}

std::string run_header(std::uint64_t case_count, std::optional<std::uint64_t> shuffle_seed) {
    std::string text = "\nrunning " + std::to_string(case_count) + " ";
    text += test_noun(case_count);
    if (shuffle_seed) text += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
    text += '\n';
    return text;
}

std::string case_line_start(const RegistryEntry& entry) {
    std::string text = "test ";
    text += entry.name;
    text += " ... ";
    return text;
}

std::string timeout_line(const RegistryEntry& entry) {
    std::string text = "test ";
    text += entry.name;
    text += " has been running for over 60 seconds\n";
    return text;
}

void write_results_section(Sink& out, std::string_view heading,
                           const std::vector<EntryOutput>& entries) {
    std::string heading_line = "\n";
    heading_line += heading;
    heading_line += ":\n";

    // The outputs go out where they lie, between the short pieces.
    PieceWriter text(out);
    text.add(heading_line);
    bool any_block = false;
    for (const EntryOutput& item : entries) {
        if (item.output.empty()) continue;
        // One empty line sets off the first block only; without any output the two headings follow
        // each other directly.
        if (!any_block) text.add("\n");
        any_block = true;
        text.add("---- ");
        text.add(item.entry.name);
        text.add(" stdout ----\n");
        std::string decoded;
        text.add(platform::well_formed_utf8(item.output, decoded));
        text.add("\n");
    }
    text.add(heading_line);

    // Sorts a separate list of views, so the entries keep their order and no name is copied.
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const EntryOutput& item : entries) names.push_back(item.entry.name);
    // string_view compares as unsigned bytes through char_traits<char>, i.e. byte order.
    std::sort(names.begin(), names.end());
    for (std::string_view name : names) {
        text.add("    ");
        text.add(name);
        text.add("\n");
    }
    text.flush();
}

std::string summary_line(const RunState& state, bool colour) {
    // Only the failed counter decides the word, so a run without cases reads "ok".
    const bool passed = state.failed == 0;
    std::string text = "\ntest result: ";
    text += paint(passed ? "ok" : "FAILED", passed ? Colour::green : Colour::red, colour);
    text += ". " + std::to_string(state.passed) + " passed; ";
    text += std::to_string(state.failed) + " failed; ";
    text += std::to_string(state.ignored) + " ignored; ";
    text += std::to_string(state.measured) + " measured; ";
    text += std::to_string(state.filtered_out) + " filtered out; finished in ";
    text += format_run_duration(state.run_duration);
    text += "\n\n";
    return text;
}

std::string listing_line(const RegistryEntry& entry, std::string_view kind_word) {
    std::string text(entry.name);
    text += ": ";
    text += kind_word;
    text += '\n';
    return text;
}

}  // namespace runner
