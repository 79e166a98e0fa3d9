/*
 * Pins the console texts byte for byte: rounding of durations, the run header, and the order and
 * layout of the results section. Most section tests collect the output in a StringSink and compare
 * the whole text. The last one uses a RecordingSink instead, because there the split into separate
 * writes is what matters.
 */
#include "runner/report/console_text.hpp"

#include <gtest/gtest.h>

#include "runner/report/report_test_support.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using report_test::RecordingSink;
using report_test::sample_entry;

// Joins all writes into one text, so tests using it do not depend on how the section was split.
std::string section_text(std::string_view heading, const std::vector<EntryOutput>& entries) {
    StringSink sink;
    write_results_section(sink, heading, entries);
    return sink.text();
}

// One duration with its expected text at three decimals and at two.
struct DurationCase {
    std::chrono::nanoseconds duration;
    const char* case_text;
    const char* run_text;
};

TEST(ConsoleTextTest, DurationsRoundTheExactNanosecondValue) {
    // The two texts are rounded separately from the nanoseconds, never one from the other:
    // 4,999,999 ns is "0.005s" but "0.00s", as it lies just below half of a hundredth. Likewise
    // the largest count ends in .855 and .85, since the digits after .85 are 4775807, short of the
    // half at 5000000.
    const DurationCase cases[] = {
        {0ns, "0.000s", "0.00s"},
        {500'000'000ns, "0.500s", "0.50s"},
        {2'410'000'000ns, "2.410s", "2.41s"},
        // Just below, at and just above half a unit; a tie goes to the even neighbour.
        {499'999ns, "0.000s", "0.00s"},
        {500'000ns, "0.000s", "0.00s"},
        {500'001ns, "0.001s", "0.00s"},
        {1'500'000ns, "0.002s", "0.00s"},
        {2'500'000ns, "0.002s", "0.00s"},
        {1'000'500'000ns, "1.000s", "1.00s"},
        {1'001'500'000ns, "1.002s", "1.00s"},
        {4'999'999ns, "0.005s", "0.00s"},
        {5'000'000ns, "0.005s", "0.00s"},
        {15'000'000ns, "0.015s", "0.02s"},
        {25'000'000ns, "0.025s", "0.02s"},
        {25'000'001ns, "0.025s", "0.03s"},
        // Rounding carries into the whole seconds.
        {999'999'999ns, "1.000s", "1.00s"},
        {9'995'000'000ns, "9.995s", "10.00s"},
        {123'456'789'012ns, "123.457s", "123.46s"},
        {std::chrono::nanoseconds::max(), "9223372036.855s", "9223372036.85s"},
        // Not produced by a monotonic clock, but must not be mangled either.
        {-1'250'000'000ns, "-1.250s", "-1.25s"},
        {-400'000ns, "0.000s", "0.00s"},
        {std::chrono::nanoseconds::min(), "-9223372036.855s", "-9223372036.85s"},
    };
    for (const DurationCase& c : cases) {
        // The count is streamed so that a failure tells which row it came from.
        EXPECT_EQ(format_case_duration(c.duration), c.case_text) << c.duration.count();
        EXPECT_EQ(format_run_duration(c.duration), c.run_text) << c.duration.count();
    }
}

TEST(ConsoleTextTest, RunHeaderUsesTheNounOfTheCount) {
    EXPECT_EQ(run_header(0, std::nullopt), "\nrunning 0 tests\n");
    EXPECT_EQ(run_header(1, std::nullopt), "\nrunning 1 test\n");
    EXPECT_EQ(run_header(9, std::nullopt), "\nrunning 9 tests\n");
    EXPECT_EQ(run_header(9, 42), "\nrunning 9 tests (shuffle seed: 42)\n");
    // The largest 64-bit seed must print in full, without turning negative.
    EXPECT_EQ(run_header(1, 18446744073709551615u),
              "\nrunning 1 test (shuffle seed: 18446744073709551615)\n");
}

// The byte 0xc3 has to sort after "z" (0x7a), which holds only if bytes compare as unsigned; as
// signed values it would come first. A name also sorts before its own extensions, "a" before
// "a_b".
TEST(ConsoleTextTest, ResultsSectionSortsNamesByByteOrder) {
    // Byte order puts upper case before "_" before lower case, and bytes above 0x7f last.
    const std::vector<EntryOutput> entries = {
        {sample_entry("b_\xc3\xa9"), ""},
        {sample_entry("b_z"), ""},
        {sample_entry("B"), ""},
        {sample_entry("b"), ""},
        {sample_entry("a_b"), ""},
        {sample_entry("a"), ""},
    };
    EXPECT_EQ(section_text("failures", entries),
              "\nfailures:\n"
              "\nfailures:\n"
              "    B\n"
              "    a\n"
              "    a_b\n"
              "    b\n"
              "    b_z\n"
              "    b_\xc3\xa9\n");
}

// The blocks keep the list order, "second" before "first", while the names below are sorted. The
// silent entry gets no block but is still named. The stray byte 0xff comes out as the three bytes
// of U+FFFD.
TEST(ConsoleTextTest, ResultsSectionShowsNonEmptyOutputsInListOrderAsText) {
    const std::vector<EntryOutput> entries = {
        {sample_entry("second"), "printed\n"},
        {sample_entry("silent"), ""},
        {sample_entry("first"), "bad \xff byte"},
    };
    EXPECT_EQ(section_text("successes", entries),
              "\nsuccesses:\n"
              "\n"
              "---- second stdout ----\n"
              "printed\n"
              "\n"
              "---- first stdout ----\n"
              "bad \xef\xbf\xbd byte\n"
              "\nsuccesses:\n"
              "    first\n"
              "    second\n"
              "    silent\n");
}

TEST(ConsoleTextTest, ResultsSectionOfNoEntriesIsTheHeadingTwice) {
    EXPECT_EQ(section_text("failures", {}), "\nfailures:\n\nfailures:\n");
}

// The 204,800-byte output must arrive as a write of its own, with the short pieces before and
// after it gathered into one write each. Comparing the list of writes catches a change that the
// joined text would hide.
TEST(ConsoleTextTest, ResultsSectionWritesALongOutputWhereItLiesAndShortPiecesTogether) {
    const std::string long_output(200 * 1024, 'x');
    const std::vector<EntryOutput> entries = {
        {sample_entry("long"), long_output},
        {sample_entry("short"), "printed\n"},
    };
    RecordingSink sink;
    write_results_section(sink, "failures", entries);
    const std::vector<std::string> writes = {
        "\nfailures:\n\n---- long stdout ----\n",
        long_output,
        "\n---- short stdout ----\nprinted\n\n\nfailures:\n    long\n    short\n",
    };
    EXPECT_EQ(sink.writes, writes);

    // A short section still goes out in one write.
    RecordingSink short_sink;
    write_results_section(short_sink, "failures", {entries[1]});
    EXPECT_EQ(short_sink.writes.size(), 1u);
}

}  // namespace
}  // namespace runner
