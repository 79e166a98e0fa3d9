#include "snapshot/compare/edit_script.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

namespace golden {
namespace {

using Index = std::ptrdiff_t;
using Frontier = std::vector<Index>;

// No point of the diagonal reaches the end with the frontier's number of edits.
constexpr Index unreachable = std::numeric_limits<Index>::max();

// Positions are signed, as diagonals are differences of them.
template <typename Sequence>
auto at(const Sequence& sequence, Index i) {
    return sequence[static_cast<std::size_t>(i)];
}

// How many edits separate points of the grid between two sequences from its end. A point (x, y)
// has taken x elements of `a` and y of `b`; its diagonal is x - y. Frontier d holds, for the
// diagonals delta - d, delta - d + 2, ..., delta + d (delta = a's length - b's length), the
// smallest x from which the end is d edits away; further along a diagonal it never lies further.
// Only about 2 * sqrt(distance) frontiers are kept; the others are computed again from the nearest
// kept one below, once, since the walk asks for them from the highest down. The search gives up
// past `limit` edits, which bounds its time by the length times the limit.
class DistanceToEnd {
public:
    DistanceToEnd(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, Index limit)
        : a_(a), b_(b), delta_(std::ssize(a) - std::ssize(b)) {
        Frontier frontier{slide_back(std::ssize(a_), delta_)};
        kept_.push_back(frontier);
        Frontier following;
        Index d = 0;
        while (!reaches_start(frontier, d)) {
            if (d == limit) {
                distance_ = unreachable;
                return;
            }
            next(frontier, ++d, following);
            std::swap(frontier, following);
            if (d == 4 * spacing_ * spacing_) {
                // Every other kept frontier goes: what is kept and what is computed again stay
                // near sqrt(d) frontiers each.
                std::vector<Frontier> thinned;
                for (std::size_t i = 0; i < kept_.size(); i += 2) {
                    thinned.push_back(std::move(kept_[i]));
                }
                kept_ = std::move(thinned);
                spacing_ *= 2;
            }
            if (d % spacing_ == 0) kept_.push_back(frontier);
        }
        distance_ = d;
    }

    // `unreachable` past the limit.
    Index from_start() const { return distance_; }

    // Whether removing from (x, y), a point `left` edits from the end on a shortest path, still
    // leads to the end in `left` - 1 edits (otherwise the point to the right lies `left` + 1 away).
    // Calls must not raise `left`.
    bool removal_stays_shortest(Index x, Index y, Index left) {
        const Index edits = left - 1;
        const Index k = x + 1 - y;
        if (edits < 0 || k < delta_ - edits || k > delta_ + edits) return false;
        return at(frontier(edits), (k - delta_ + edits) / 2) <= x + 1;
    }

private:
    // Back along diagonal k from x while the elements before the point agree.
    Index slide_back(Index x, Index k) const {
        while (x > 0 && x - k > 0 && at(a_, x - 1) == at(b_, x - k - 1)) --x;
        return x;
    }

    bool reaches_start(const Frontier& frontier, Index d) const {
        const Index twice = d - delta_;  // twice the start diagonal's place in the frontier
        return twice >= 0 && twice <= 2 * d && twice % 2 == 0 && at(frontier, twice / 2) == 0;
    }

    // Frontier d from frontier d - 1: one removal or addition, then the run of agreeing elements.
    void next(const Frontier& previous, Index d, Frontier& frontier) const {
        const Index n = std::ssize(a_);
        const Index m = std::ssize(b_);
        frontier.assign(static_cast<std::size_t>(d + 1), unreachable);
        for (Index t = 0; t <= d; ++t) {
            const Index k = delta_ - d + 2 * t;
            if (k < -m || k > n) continue;
            const Index above = t < d ? at(previous, t) : unreachable;
            const Index below = t > 0 ? at(previous, t - 1) : unreachable;
            Index x = unreachable;
            // A removal at x lands on diagonal k + 1 at x + 1, an addition on k - 1 at x.
            if (above != unreachable && above > 0) x = above - 1;
            if (below != unreachable && below >= k) x = std::min(x, below);
            if (x != unreachable) frontier[static_cast<std::size_t>(t)] = slide_back(x, k);
        }
    }

    const Frontier& frontier(Index d) {
        if (d < block_start_) {
            // The frontiers from the kept one below up to d, which the next calls read downwards;
            // the block's vectors are used again, so the rounds do not go back to the allocator.
            const auto kept = static_cast<std::size_t>(d / spacing_);
            block_start_ = d / spacing_ * spacing_;
            const auto size = static_cast<std::size_t>(d - block_start_ + 1);
            if (block_.size() < size) block_.resize(size);
            block_[0].assign(kept_[kept].begin(), kept_[kept].end());
            kept_.resize(kept);
            for (std::size_t i = 1; i < size; ++i) {
                next(block_[i - 1], block_start_ + static_cast<Index>(i), block_[i]);
            }
        }
        return block_[static_cast<std::size_t>(d - block_start_)];
    }

    std::span<const std::uint32_t> a_;
    std::span<const std::uint32_t> b_;
    Index delta_;
    Index distance_ = 0;
    Index spacing_ = 1;
    std::vector<Frontier> kept_;  // frontiers 0, spacing_, 2 * spacing_, ...
    Index block_start_ = unreachable;
    std::vector<Frontier> block_;  // frontiers block_start_, block_start_ + 1, ...
};

}  // namespace

std::optional<std::vector<Step>> shortest_edit_script(std::span<const std::uint32_t> before,
                                                      std::span<const std::uint32_t> after,
                                                      std::size_t max_edits) {
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const auto a = before.subspan(prefix, before.size() - prefix - suffix);
    const auto b = after.subspan(prefix, after.size() - prefix - suffix);

    // An element the other side lacks is never kept. The search leaves such elements out, which
    // keeps it short where the sides share little, and the walk removes or adds them on its way.
    std::uint32_t largest = 0;
    for (const auto side : {a, b}) {
        for (const std::uint32_t id : side) largest = std::max(largest, id);
    }
    std::vector<bool> in_a(std::size_t{largest} + 1);
    std::vector<bool> in_b(std::size_t{largest} + 1);
    for (const std::uint32_t id : a) in_a[id] = true;
    for (const std::uint32_t id : b) in_b[id] = true;
    std::vector<bool> a_shared(a.size());
    std::vector<bool> b_shared(b.size());
    std::vector<std::uint32_t> a_common;
    std::vector<std::uint32_t> b_common;
    for (std::size_t i = 0; i < a.size(); ++i) {
        a_shared[i] = in_b[a[i]];
        if (a_shared[i]) a_common.push_back(a[i]);
    }
    for (std::size_t j = 0; j < b.size(); ++j) {
        b_shared[j] = in_a[b[j]];
        if (b_shared[j]) b_common.push_back(b[j]);
    }
    // The elements only one side holds are edits whatever the search finds.
    const std::size_t unshared = a.size() - a_common.size() + b.size() - b_common.size();
    if (unshared > max_edits) return std::nullopt;
    // No distance exceeds the two lengths together, so that cap keeps the limit an Index.
    const std::size_t limit =
        std::min(max_edits - unshared, a_common.size() + b_common.size());
    DistanceToEnd distance(a_common, b_common, static_cast<Index>(limit));
    if (distance.from_start() == unreachable) return std::nullopt;

    std::vector<Step> script;
    script.reserve(before.size() + after.size() - prefix - suffix);
    script.assign(prefix, Step::keep);
    // (x, y): the place among the shared elements, `left` edits from their end.
    std::size_t i = 0;
    std::size_t j = 0;
    Index x = 0;
    Index y = 0;
    Index left = distance.from_start();
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            script.push_back(Step::keep);
            ++i;
            ++j;
            ++x;
            ++y;
        } else if (i < a.size() && (j == b.size() || !a_shared[i] ||
                                    distance.removal_stays_shortest(x, y, left))) {
            script.push_back(Step::remove);
            if (a_shared[i]) {
                ++x;
                --left;
            }
            ++i;
        } else {
            script.push_back(Step::add);
            if (b_shared[j]) {
                ++y;
                --left;
            }
            ++j;
        }
    }
    script.insert(script.end(), suffix, Step::keep);
    return script;
}

}  // namespace golden
