#include "align/exact_difference.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tav {
namespace {

// Offsets inside a stretch: a stretch lies inside the aligner's window,
// far below 2^31 bytes.
using Offset = std::int32_t;
constexpr Offset UNREACHED = std::numeric_limits<Offset>::min() / 2;

// The furthest upper offset reached on each diagonal (lower offset less
// upper offset, k) after each cost d: row d holds diagonals -d, -d + 2 ... d.
class Trace {
public:
    [[nodiscard]] Offset at(Offset d, Offset k) const {
        return furthest_[static_cast<std::size_t>(rowStart(d) + (k + d) / 2)];
    }
    void startRow(Offset d) { furthest_.resize(static_cast<std::size_t>(rowStart(d + 1)), UNREACHED); }
    void set(Offset d, Offset k, Offset x) {
        furthest_[static_cast<std::size_t>(rowStart(d) + (k + d) / 2)] = x;
    }

private:
    [[nodiscard]] static std::int64_t rowStart(Offset d) {
        return static_cast<std::int64_t>(d) * (d + 1) / 2;
    }
    std::vector<Offset> furthest_;
};

// How diagonal k is entered at cost d: from diagonal k + 1 by a byte only
// the lower stretch has (down), or from k - 1 by one only the upper has
// (right), whichever reaches further inside the grid; on a tie, down.
struct Entry {
    Offset x = UNREACHED; // where the edit leaves the walk, before its run of equal bytes
    bool down = false;
};

Entry entryOf(const Trace& trace, Offset d, Offset k, Offset upperLength, Offset lowerLength) {
    if (d == 0) {
        return {0, false};
    }
    Entry entry;
    if (k + 1 <= d - 1) {
        const Offset from = trace.at(d - 1, k + 1);
        if (from != UNREACHED && from - k <= lowerLength) {
            entry = {from, true};
        }
    }
    if (k - 1 >= -(d - 1)) {
        const Offset from = trace.at(d - 1, k - 1);
        if (from != UNREACHED && from + 1 <= upperLength && from + 1 > entry.x) {
            entry = {from + 1, false};
        }
    }
    return entry;
}

// Runs of the shortest script in order: equal bytes, or one edit.
enum class Step { Equal, Delete, Insert };
struct Run {
    Step step;
    Offset length;
};

struct Group {
    Size upper = 0;
    Size lower = 0;
    Size upperLength = 0;
    Size lowerLength = 0;
};

// The edits of the shortest script that ends on diagonal endDiagonal at
// cost endCost, as groups between its runs of equal bytes.
std::vector<Group> groupsOfTrace(const Trace& trace, Offset endCost, Offset endDiagonal, Offset n, Offset m) {
    // Back from the end: each cost's run of equal bytes, then its edit.
    std::vector<Run> runs;
    Offset k = endDiagonal;
    for (Offset d = endCost; d >= 0; --d) {
        const Offset x = trace.at(d, k);
        const Entry entry = entryOf(trace, d, k, n, m);
        if (x > entry.x) {
            runs.push_back({Step::Equal, x - entry.x});
        }
        if (d > 0) {
            runs.push_back({entry.down ? Step::Insert : Step::Delete, 1});
            k += entry.down ? 1 : -1;
        }
    }
    std::reverse(runs.begin(), runs.end());

    std::vector<Group> groups;
    bool open = false;
    Size x = 0;
    Size y = 0;
    for (const Run& run : runs) {
        if (run.step == Step::Equal) {
            x += static_cast<Size>(run.length);
            y += static_cast<Size>(run.length);
            open = false;
            continue;
        }
        if (!open) {
            groups.push_back({x, y, 0, 0});
            open = true;
        }
        Group& group = groups.back();
        if (run.step == Step::Delete) {
            ++group.upperLength;
            ++x;
        } else {
            ++group.lowerLength;
            ++y;
        }
    }

    return groups;
}

Offset differingInPlace(const Byte* upper, const Byte* lower, Offset length) {
    Offset differing = 0;
    for (Offset at = 0; at < length; ++at) {
        differing += upper[at] != lower[at] ? 1 : 0;
    }
    return differing;
}

} // namespace

std::optional<std::vector<AlignedDifference>>
exactDifferences(const Byte* upper, Size upperLength, const Byte* lower, Size lowerLength, Size mostCost) {
    constexpr Size LONGEST = std::numeric_limits<Offset>::max() / 4;
    const Size lengthShift =
        upperLength > lowerLength ? upperLength - lowerLength : lowerLength - upperLength;
    if (upperLength > LONGEST || lowerLength > LONGEST || lengthShift > mostCost) {
        return std::nullopt;
    }
    const Offset n = static_cast<Offset>(upperLength);
    const Offset m = static_cast<Offset>(lowerLength);
    const Offset most = static_cast<Offset>(std::min<Size>(mostCost, static_cast<Size>(n) + m));

    Trace trace;
    Offset endCost = -1;
    Offset endDiagonal = 0;
    for (Offset d = 0; d <= most && endCost < 0; ++d) {
        trace.startRow(d);
        for (Offset k = -d; k <= d; k += 2) {
            if (k < -m || k > n) {
                continue;
            }
            const Entry entry = entryOf(trace, d, k, n, m);
            if (entry.x == UNREACHED) {
                continue;
            }
            Offset x = entry.x;
            Offset y = x - k;
            while (x < n && y < m && upper[x] == lower[y]) {
                ++x;
                ++y;
            }
            trace.set(d, k, x);
            if (x >= n && y >= m) {
                endCost = d;
                endDiagonal = k;
                break;
            }
        }
    }
    if (endCost < 0) {
        return std::nullopt;
    }

    // A stretch of one length whose shortest script costs no more than
    // changing its differing bytes in place is shown that way: inside
    // repeated bytes the furthest-reaching walk may pair the bytes shifted
    // (an insert here, a delete there) at the same cost.
    std::vector<Group> groups;
    if (n == m && 2 * differingInPlace(upper, lower, n) == endCost) {
        for (Offset at = 0; at < n; ++at) {
            if (upper[at] == lower[at]) {
                continue;
            }
            const Size offset = static_cast<Size>(at);
            if (groups.empty() || groups.back().upper + groups.back().upperLength != offset) {
                groups.push_back({offset, offset, 0, 0});
            }
            ++groups.back().upperLength;
            ++groups.back().lowerLength;
        }
    } else {
        groups = groupsOfTrace(trace, endCost, endDiagonal, n, m);
    }

    // Joined across the equal runs no longer than the differing bytes on
    // both sides. A group that grows by a join may now reach over the run
    // to its left as well, so each new group is tried leftwards until a
    // run holds.
    std::vector<Group> joined;
    for (const Group& group : groups) {
        joined.push_back(group);
        while (joined.size() >= 2) {
            Group& left = joined[joined.size() - 2];
            const Group& right = joined.back();
            const Size equal = right.upper - (left.upper + left.upperLength);
            if (equal > std::max(left.upperLength, left.lowerLength) ||
                equal > std::max(right.upperLength, right.lowerLength)) {
                break;
            }
            left.upperLength = right.upper + right.upperLength - left.upper;
            left.lowerLength = right.lower + right.lowerLength - left.lower;
            joined.pop_back();
        }
    }

    std::vector<AlignedDifference> differences;
    differences.reserve(joined.size());
    for (const Group& group : joined) {
        const DifferenceKind kind = group.upperLength == 0   ? DifferenceKind::Inserted
                                    : group.lowerLength == 0 ? DifferenceKind::Deleted
                                                             : DifferenceKind::Changed;
        differences.push_back({kind, group.upper, group.upperLength, group.lower, group.lowerLength});
    }
    return differences;
}

} // namespace tav
