#include "tests/edit_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace golden {
namespace {

using Ids = std::vector<std::uint32_t>;

Ids ids_of(std::string_view letters) { return Ids(letters.begin(), letters.end()); }

// "=" for a kept element, "-" for a removed one, "+" for an added one.
std::string text_of(const std::vector<Step>& script) {
    std::string text;
    for (const Step step : script) {
        text += step == Step::keep ? '=' : step == Step::remove ? '-' : '+';
    }
    return text;
}

// The script read off a table of the longest common subsequences of all pairs of suffixes: from
// the common ends inwards, keep where both sides agree, else remove while that loses no common
// element, else add. Quadratic, so for small sequences only.
std::string by_table(const Ids& before, const Ids& after) {
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const Ids a(before.begin() + static_cast<std::ptrdiff_t>(prefix),
                before.end() - static_cast<std::ptrdiff_t>(suffix));
    const Ids b(after.begin() + static_cast<std::ptrdiff_t>(prefix),
                after.end() - static_cast<std::ptrdiff_t>(suffix));
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    std::vector<std::size_t> common((n + 1) * (m + 1), 0);
    const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            common[at(i, j)] = a[i] == b[j] ? common[at(i + 1, j + 1)] + 1
                                            : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
        }
    }
    std::string text(prefix, '=');
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            text += '=';
            ++i;
            ++j;
        } else if (j == m || (i < n && common[at(i + 1, j)] >= common[at(i, j + 1)])) {
            text += '-';
            ++i;
        } else {
            text += '+';
            ++j;
        }
    }
    return text + std::string(suffix, '=');
}

TEST(ShortestEditScript, KeepsWhatBothSidesHoldAndRemovesBeforeItAdds) {
    const char* cases[][3] = {
        // before, after, script
        {"", "", ""},
        {"abc", "abc", "==="},
        {"abc", "", "---"},
        {"", "ab", "++"},
        {"abc", "axc", "=-+="},
        {"xa", "ax", "-=+"},
        {"aa", "a", "=-"},
        {"a", "aa", "=+"},
        // The removal comes first even where the element to add is one the other side lacks.
        {"pp", "upx", "-+=+"},
    };
    for (const auto& [before, after, script] : cases) {
        EXPECT_EQ(text_of(shortest_edit_script(ids_of(before), ids_of(after))), script)
            << before << " -> " << after;
    }
}

// Few distinct elements make many scripts equally short, and long ones need many edits, so the
// search must find the same script as the table wherever the choice is open.
TEST(ShortestEditScript, EqualsTheTableOnRandomSequences) {
    std::mt19937 random(20240611);
    const auto sequence = [&random](std::size_t length, std::uint32_t kinds) {
        Ids ids(length);
        for (auto& id : ids) id = static_cast<std::uint32_t>(random() % kinds);
        return ids;
    };
    for (int round = 0; round < 3000; ++round) {
        const auto kinds = static_cast<std::uint32_t>(1 + random() % 6);
        const Ids before = sequence(random() % 30, kinds);
        Ids after = sequence(random() % 30, kinds);
        if (round % 2 == 0) {
            // A few changes to the same sequence, with elements the other side lacks.
            after = before;
            for (int change = 0; change < 3 && !after.empty(); ++change) {
                const auto place = static_cast<std::ptrdiff_t>(random() % after.size());
                after[static_cast<std::size_t>(place)] = kinds + change;
                if (change == 1) after.erase(after.begin() + place / 2);
            }
        }
        ASSERT_EQ(text_of(shortest_edit_script(before, after)), by_table(before, after))
            << "round " << round;
    }
    for (int round = 0; round < 10; ++round) {
        const Ids before = sequence(400 + random() % 100, 4);
        const Ids after = sequence(400 + random() % 100, 4);
        ASSERT_EQ(text_of(shortest_edit_script(before, after)), by_table(before, after))
            << "long round " << round;
    }
}

}  // namespace
}  // namespace golden
