#pragma once
// Assertions that raise the runner's failures with the standard texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.hpp"

namespace runner {

// The three lines of a failed equality: the heading (with ": " and the message when there is
// one), then "  left: " and " right: " with the two displays.
std::string equality_failure_message(std::string_view left_display, std::string_view right_display,
                                     std::optional<std::string_view> message);

void assert_equal(std::int64_t left, std::int64_t right, std::optional<std::string_view> message,
                  SourcePosition where = SourcePosition::current());
// The same, a failure carrying `mismatches`.
void assert_equal(std::int64_t left, std::int64_t right, std::optional<std::string_view> message,
                  std::vector<Mismatch> mismatches,
                  SourcePosition where = SourcePosition::current());

// Shows each side as its bytes in decimal: "[111, 107, 10]".
void assert_equal_bytes(std::string_view left, std::string_view right,
                        std::optional<std::string_view> message,
                        SourcePosition where = SourcePosition::current());
// The same, a failure carrying `mismatches`.
void assert_equal_bytes(std::string_view left, std::string_view right,
                        std::optional<std::string_view> message, std::vector<Mismatch> mismatches,
                        SourcePosition where = SourcePosition::current());

// Raises "assertion failed: " followed by `condition_text` unless `condition` holds.
void assert_that(bool condition, std::string_view condition_text,
                 SourcePosition where = SourcePosition::current());

}  // namespace runner
