#pragma once
// Text forms shared by the machine-readable reports: the escaped form of a text in the event
// stream and the written form of a duration in seconds.

#include <chrono>
#include <string>
#include <string_view>

namespace runner {

// Appends `text` to `escaped` as the inside of a double-quoted value of the event stream. Invalid
// UTF-8 first becomes U+FFFD; then the double quote, the backslash, the control bytes 0x00-0x1F and
// 0x7F are escaped (short forms where they exist, otherwise \u00 and two lower-case hex digits).
// Bytes from 0x80 up pass unchanged, so the text stays UTF-8. Room is reserved for the escaped text
// and a short tail, so a long value can be closed and its line finished without another copy.
void append_json_escaped(std::string& escaped, std::string_view text);

// `duration` as seconds (whole seconds plus nanoseconds / 10^9, as a double) in the shortest plain
// decimal form that reads back as the same double: no exponent, no trailing zeros, and no
// decimal point for a whole number ("0", "1.5", "0.000000001").
std::string seconds_text(std::chrono::nanoseconds duration);

}  // namespace runner
