#pragma once
// UTF-8 validation and lossy decoding.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

bool is_valid_utf8(std::string_view bytes);

// The length of the well-formed sequence that `bytes` starts with; 0 when it starts with an
// ill-formed one or is empty.
std::size_t utf8_sequence_length(std::string_view bytes);

// Returns `bytes` with every maximal ill-formed subpart replaced by U+FFFD; well-formed input is
// returned unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

// The same, appended to `text`: a long output is decoded in place, not through a copy.
void append_utf8_lossy(std::string& text, std::string_view bytes);

// `bytes` themselves when well-formed, otherwise their lossy decoding, kept in `storage`: the
// usual well-formed output is read where it lies instead of through a copy.
std::string_view well_formed_utf8(std::string_view bytes, std::string& storage);

}  // namespace platform
