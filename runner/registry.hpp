#pragma once
// The static description of a suite's cases, as a suite hands it to the runner.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "source_position.hpp"

namespace runner {

// The kind of an entry decides its default time limits and its class name in the XML report.
enum class EntryKind { unit_test, integration_test, doc_test, other };

struct FailureExpectation {
    enum class Mode { none, any, containing };
    Mode mode = Mode::none;
    std::string_view text;  // with Mode::containing: the failure message must contain it

    bool expects_failure() const { return mode != Mode::none; }
};

// What the runner calls to run a case: a plain function, or a function bound to data of its own,
// so that one function serves many cases made at run time, each carrying what it runs on.
class CaseFunction {
public:
    constexpr CaseFunction() = default;
    constexpr CaseFunction(std::nullptr_t) {}
    // Any function or captureless lambda without parameters.
    template <typename Function>
        requires std::is_convertible_v<Function, void (*)()>
    constexpr CaseFunction(Function function) : plain_(function) {}

    // `run(data)`; `data` must outlive every call.
    template <auto run, typename Data>
    static constexpr CaseFunction bound(const Data& data) {
        CaseFunction function;
        function.bound_ = [](const void* bound_data) { run(*static_cast<const Data*>(bound_data)); };
        function.data_ = &data;
        return function;
    }

    void operator()() const {
        if (bound_ != nullptr) {
            bound_(data_);
        } else {
            plain_();
        }
    }

private:
    void (*plain_)() = nullptr;
    void (*bound_)(const void*) = nullptr;
    const void* data_ = nullptr;
};

// Every field but `name` and `function` has a default, so an entry can name only what it sets.
struct RegistryEntry {
    std::string_view name;
    bool ignored = false;
    std::optional<std::string_view> ignore_message = std::nullopt;
    std::string_view source_file = {};
    std::uint64_t start_line = 0;
    std::uint64_t start_column = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_column = 0;
    FailureExpectation failure_expectation = {};
    EntryKind kind = EntryKind::unit_test;
    CaseFunction function = nullptr;
    // A benchmark entry runs after the cases when benchmarks are asked for.
    bool benchmark = false;

    // Where the entry starts, as a failure names it.
    constexpr SourcePosition start() const {
        return {source_file, static_cast<std::uint_least32_t>(start_line),
                static_cast<std::uint_least32_t>(start_column)};
    }
};

using Registry = std::span<const RegistryEntry>;

}  // namespace runner
