#pragma once
// The runner's environment variables, read through an interface so tests can supply their own.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runner/notice.hpp"
#include "runner/settings/config.hpp"

namespace runner {

namespace variable {
inline constexpr std::string_view bootstrap = "GOLDEN_BOOTSTRAP";
inline constexpr std::string_view no_capture = "GOLDEN_TEST_NOCAPTURE";
inline constexpr std::string_view threads = "GOLDEN_TEST_THREADS";
inline constexpr std::string_view shuffle = "GOLDEN_TEST_SHUFFLE";
inline constexpr std::string_view shuffle_seed = "GOLDEN_TEST_SHUFFLE_SEED";
inline constexpr std::string_view time_unit = "GOLDEN_TEST_TIME_UNIT";
inline constexpr std::string_view time_integration = "GOLDEN_TEST_TIME_INTEGRATION";
inline constexpr std::string_view time_doctest = "GOLDEN_TEST_TIME_DOCTEST";
inline constexpr std::string_view backtrace = backtrace_variable;
inline constexpr std::string_view require_match = "GOLDEN_REQUIRE_MATCH";
// Conventions shared with other programs.
inline constexpr std::string_view no_colour = "NO_COLOR";
inline constexpr std::string_view total_shards = "TEST_TOTAL_SHARDS";
inline constexpr std::string_view shard_index = "TEST_SHARD_INDEX";
inline constexpr std::string_view shard_status_file = "TEST_SHARD_STATUS_FILE";
inline constexpr std::string_view xml_output_file = "XML_OUTPUT_FILE";
inline constexpr std::string_view premature_exit_file = "TEST_PREMATURE_EXIT_FILE";
inline constexpr std::string_view test_only = "TESTBRIDGE_TEST_ONLY";
}  // namespace variable

class Environment {
public:
    virtual ~Environment() = default;
    // The variable's value, or nothing when it is unset or not valid UTF-8.
    virtual std::optional<std::string> get(std::string_view name) const = 0;
    // Whether the variable is set, whatever its value.
    virtual bool holds(std::string_view name) const = 0;
};

// The process's own environment, read at each call.
class ProcessEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override;
    bool holds(std::string_view name) const override;
};

// A fixed set of variables, for tests and embedding.
class FixedEnvironment final : public Environment {
public:
    FixedEnvironment() = default;
    FixedEnvironment(std::initializer_list<std::pair<const std::string, std::string>> values)
        : values_(values) {}
    std::optional<std::string> get(std::string_view name) const override;
    bool holds(std::string_view name) const override;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Any value but exactly "0", the empty text included, turns a switch variable on.
bool switch_variable_set(std::string_view name, const Environment& environment);

// A switch variable in words: on for 1, true, yes and on, off for empty, 0, false, no and off (in
// any case) and when unset. Any other value is refused, naming the variable and the words.
std::variant<bool, CommandLineError> worded_switch_variable(std::string_view name,
                                                            const Environment& environment);

// `text` for a one-line message: between backticks, decoded lossily, with control characters
// escaped.
std::string shown_in_message(std::string_view text);

// The value of a variable that names something, such as a path; an empty one names nothing.
std::optional<std::string> non_empty_variable(std::string_view name,
                                              const Environment& environment);

}  // namespace runner
