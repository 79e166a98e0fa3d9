// Linux with the GNU C library: the stack walk and the signals' names come from the C library.

#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <memory>

#include "platform/process.hpp"
#include "platform/system_extras.hpp"

namespace platform {

std::vector<std::string> stack_frames() {
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    const std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                               &std::free);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.emplace_back(symbols ? symbols.get()[i] : "<unknown>");
    return lines;
}

std::optional<std::string_view> signal_abbreviation(int signal) {
    const char* name = ::sigabbrev_np(signal);
    if (name == nullptr) return std::nullopt;
    return std::string_view(name);
}

}  // namespace platform
