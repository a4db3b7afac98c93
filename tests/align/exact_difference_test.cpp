// The byte-by-byte difference of two short stretches: the edits as planted,
// chance agreements inside a change joined into it, and the cost bound.

#include "align/exact_difference.h"

#include "tests/align/print_difference.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tav {

namespace {

constexpr DifferenceKind CHANGED = DifferenceKind::Changed;
constexpr DifferenceKind INSERTED = DifferenceKind::Inserted;
constexpr DifferenceKind DELETED = DifferenceKind::Deleted;

std::optional<std::vector<AlignedDifference>> differencesOf(std::string_view upper, std::string_view lower,
                                                            Size mostCost = 64) {
    return exactDifferences(reinterpret_cast<const Byte*>(upper.data()), upper.size(),
                            reinterpret_cast<const Byte*>(lower.data()), lower.size(), mostCost);
}

TEST(ExactDifference, EditsComeOutByKindAndLength) {
    struct Case {
        const char* upper;
        const char* lower;
        std::vector<AlignedDifference> expected;
    };
    const Case cases[] = {
        {"same bytes", "same bytes", {}},
        {"hello world", "hello, world", {{INSERTED, 5, 0, 5, 1}}},
        {"hello, world", "hello world", {{DELETED, 5, 1, 5, 0}}},
        {"hello world", "jello world", {{CHANGED, 0, 1, 0, 1}}},
        {"0123456789", "0123x45678", {{INSERTED, 4, 0, 4, 1}, {DELETED, 9, 1, 10, 0}}},
        {"0123456789", "01x34567y9", {{CHANGED, 2, 1, 2, 1}, {CHANGED, 8, 1, 8, 1}}},
        // One equal byte between two changes of one is no longer than
        // either: one change of three.
        {"0123456789", "01x3y56789", {{CHANGED, 2, 3, 2, 3}}},
        // The A the two share by chance lies inside the change.
        {"ABCDE", "XYZAW", {{CHANGED, 0, 5, 0, 5}}},
        // Inside repeated bytes a change stays a change in place.
        {"0000000000", "x00000000y", {{CHANGED, 0, 1, 0, 1}, {CHANGED, 9, 1, 9, 1}}},
        {"", "abc", {{INSERTED, 0, 0, 0, 3}}},
        {"abc", "", {{DELETED, 0, 3, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.upper) + " -> " + c.lower);
        const auto differences = differencesOf(c.upper, c.lower);
        ASSERT_TRUE(differences.has_value());
        EXPECT_EQ(*differences, c.expected);
    }
}

TEST(ExactDifference, MoreBytesToInsertAndDeleteThanTheBoundGiveNothing) {
    // Six changed bytes cost twelve: over a bound of eleven, within twelve.
    EXPECT_FALSE(differencesOf("abcdef", "uvwxyz", 11).has_value());
    const std::vector<AlignedDifference> whole{{CHANGED, 0, 6, 0, 6}};
    EXPECT_EQ(differencesOf("abcdef", "uvwxyz", 12), whole);
    // Lengths apart by more than the bound cannot be within it.
    EXPECT_FALSE(differencesOf("a", "abcdefghij", 8).has_value());
    const std::vector<AlignedDifference> tail{{INSERTED, 1, 0, 1, 9}};
    EXPECT_EQ(differencesOf("a", "abcdefghij", 9), tail);
}

} // namespace
} // namespace tav
