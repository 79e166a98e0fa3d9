/*
 * Checks when a run that requires a match is refused and how the refusal reads. One table drives
 * the test: each row starts from a default configuration with the requirement switched on, changes
 * it through its own function, and is compared with the exact message or with nothing. The rows
 * that expect a message come first, then those where the run may go ahead.
 */
#include "runner/execution/required_match.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace runner {
namespace {

constexpr RegistryEntry entry(std::string_view name, bool ignored = false) {
    RegistryEntry e;
    e.name = name;
    e.kind = EntryKind::integration_test;
    e.ignored = ignored;
    return e;
}

// Only the last entry is marked ignored, and the rows on the ignored mode rely on that.
const RegistryEntry registry[] = {entry("golden_deliver"), entry("golden_setup"),
                                  entry("golden_stop_all", true)};

struct RequiredMatchCase {
    std::string label;
    // Turns a run that requires a match into the one to check.
    std::function<void(RunConfiguration&)> configure;
    // Nothing means that the run is not refused.
    std::optional<std::string> expected;
};

TEST(RequiredMatch, RefusesOnlyAFilteredRunThatSelectsNothing) {
    const RequiredMatchCase cases[] = {
        {"a typo", [](RunConfiguration& c) { c.filters = {"golden_delivr"}; },
         "no case matches the filter `golden_delivr`"},
        {"each filter named as given, escaped to stay on one line",
         [](RunConfiguration& c) { c.filters = {"a\xff", "b\n", "c`"}; },
         "no case matches the filters `a\xef\xbf\xbd`, `b\\n`, `c``"},
        {"a name that only an exact filter misses",
         [](RunConfiguration& c) {
             c.filters = {"deliver"};
             c.exact = true;
         },
         "no case matches the filter `deliver`"},
        {"skip filters take the matches away",
         [](RunConfiguration& c) {
             c.filters = {"golden_setup"};
             c.skip_filters = {"setup"};
         },
         "no case matches the filter `golden_setup`"},
        {"the ignored mode takes the matches away",
         [](RunConfiguration& c) {
             c.filters = {"golden_setup"};
             // golden_setup is not marked ignored, so this mode drops the one entry the filter had
             // matched.
             c.ignored_mode = IgnoredMode::only;
         },
         "no case matches the filter `golden_setup`"},
        {"one filter matching is enough",
         [](RunConfiguration& c) { c.filters = {"nothing", "setup"}; }, std::nullopt},
        {"an ignored case is still selected",
         [](RunConfiguration& c) { c.filters = {"stop"}; }, std::nullopt},
        {"the matches fall to another shard",
         [](RunConfiguration& c) {
             c.filters = {"golden_setup"};
             // golden_setup is the only entry selected and so stands at position 0; 0 % 2 is 0,
             // which leaves shard 1 empty.
             c.shard = Shard{1, 2};
         },
         std::nullopt},
        {"without the switch",
         [](RunConfiguration& c) {
             c.filters = {"nothing"};
             c.require_match = false;
         },
         std::nullopt},
        {"a listing",
         [](RunConfiguration& c) {
             c.filters = {"nothing"};
             c.list_only = true;
         },
         std::nullopt},
        {"skip filters alone", [](RunConfiguration& c) { c.skip_filters = {"golden"}; },
         std::nullopt},
    };
    for (const RequiredMatchCase& c : cases) {
        RunConfiguration config;
        // Set before configure runs, so that a row can switch it off again.
        config.require_match = true;
        c.configure(config);
        EXPECT_EQ(unmatched_filters(config, registry), c.expected) << c.label;
    }
}

}  // namespace
}  // namespace runner
