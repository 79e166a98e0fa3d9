#include "snapshot/compare/edit_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

// The script read off tables over the whole grid, from the definition rather than from the
// search: of the scripts with the fewest edits, keep while both sides agree from the start; after
// that, of those that end with the most keeps, the first in the order keep, remove, add at each
// step. Quadratic, so for small sequences only.
std::string by_table(const Ids& a, const Ids& b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    // From (i, j) to the end: the fewest edits, and the most keeps a script with that many can
    // end with.
    std::vector<std::size_t> edits((n + 1) * (m + 1), 0);
    std::vector<std::size_t> trailing((n + 1) * (m + 1), 0);
    struct Move {
        char sign;
        std::size_t i, j, cost;
    };
    struct Moves {
        std::array<Move, 3> all;
        std::size_t count = 0;
        const Move* begin() const { return all.data(); }
        const Move* end() const { return all.data() + count; }
    };
    const auto moves = [&](std::size_t i, std::size_t j) {
        Moves result;
        if (i < n && j < m && a[i] == b[j]) result.all[result.count++] = {'=', i + 1, j + 1, 0};
        if (i < n) result.all[result.count++] = {'-', i + 1, j, 1};
        if (j < m) result.all[result.count++] = {'+', i, j + 1, 1};
        return result;
    };
    const auto trailing_after = [&](const Move& move) {
        const std::size_t rest = trailing[at(move.i, move.j)];
        // Keeps count on only while nothing but keeps follow.
        return move.sign == '=' && edits[at(move.i, move.j)] == 0 ? rest + 1 : rest;
    };
    for (std::size_t i = n + 1; i-- > 0;) {
        for (std::size_t j = m + 1; j-- > 0;) {
            if (i == n && j == m) continue;
            std::size_t best = SIZE_MAX;
            for (const Move& move : moves(i, j)) {
                best = std::min(best, edits[at(move.i, move.j)] + move.cost);
            }
            edits[at(i, j)] = best;
            for (const Move& move : moves(i, j)) {
                if (edits[at(move.i, move.j)] + move.cost == best) {
                    trailing[at(i, j)] = std::max(trailing[at(i, j)], trailing_after(move));
                }
            }
        }
    }
    std::string text;
    std::size_t i = 0;
    std::size_t j = 0;
    bool leading = true;
    while (i < n || j < m) {
        leading = leading && i < n && j < m && a[i] == b[j];
        for (const Move& move : moves(i, j)) {
            if (edits[at(move.i, move.j)] + move.cost == edits[at(i, j)] &&
                (leading || trailing_after(move) == trailing[at(i, j)])) {
                text += move.sign;
                i = move.i;
                j = move.j;
                break;
            }
        }
    }
    return text;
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
        // The common trailing run is kept, not an earlier copy of its element.
        {"xb", "byb", "-++="},
    };
    for (const auto& [before, after, script] : cases) {
        EXPECT_EQ(text_of(*shortest_edit_script(ids_of(before), ids_of(after))), script)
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
        const std::string script = by_table(before, after);
        ASSERT_EQ(text_of(*shortest_edit_script(before, after)), script) << "round " << round;
        // The bound is on all edits, the elements only one side holds among them.
        const auto edits = static_cast<std::size_t>(std::ranges::count_if(
            script, [](char sign) { return sign != '='; }));
        const auto bounded = shortest_edit_script(before, after, edits);
        ASSERT_TRUE(bounded) << "round " << round;
        ASSERT_EQ(text_of(*bounded), script) << "round " << round;
        if (edits > 0) {
            ASSERT_FALSE(shortest_edit_script(before, after, edits - 1)) << "round " << round;
        }
    }
    for (int round = 0; round < 10; ++round) {
        const Ids before = sequence(400 + random() % 100, 4);
        const Ids after = sequence(400 + random() % 100, 4);
        ASSERT_EQ(text_of(*shortest_edit_script(before, after)), by_table(before, after))
            << "long round " << round;
    }
}

}  // namespace
}  // namespace golden
