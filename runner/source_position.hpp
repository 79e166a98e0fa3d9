#pragma once
// A position in a source file, as failures and registry entries report it.

#include <cstdint>
#if !__has_builtin(__builtin_COLUMN)
#include <source_location>
#endif
#include <string_view>

namespace runner {

struct SourcePosition {
    std::string_view file;  // static text recorded by the build
    std::uint_least32_t line = 0;
    std::uint_least32_t column = 0;

    // As a default argument, the position of the call. Compilers whose standard library lacks a
    // usable source_location (the fuzzing one) get the same from builtins.
#if __has_builtin(__builtin_COLUMN)
    static constexpr SourcePosition current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE(),
                                            std::uint_least32_t column = __builtin_COLUMN()) {
        return {file, line, column};
    }
#else
    static constexpr SourcePosition current(
        std::source_location where = std::source_location::current()) {
        return {where.file_name(), where.line(), where.column()};
    }
#endif
};

}  // namespace runner
