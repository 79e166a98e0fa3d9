#pragma once
// Quoting for the shell of a pipeline case's command text.

#include <string>
#include <string_view>

namespace golden {

// `text` as one word of a shell command: as it is when the shell reads it as itself, otherwise in
// single quotes.
std::string shell_word(std::string_view text);

}  // namespace golden
