// The edits read off an alignment: last difference first, each at the upper
// buffer's own offset, a change of another length split into a write and
// an insert or a delete.

#include "align/aligned_edits.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tav {

void PrintTo(const AlignedEdit& edit, std::ostream* out) {
    static constexpr const char* STEPS[] = {"write", "insert", "delete"};
    *out << STEPS[static_cast<int>(edit.step)] << ' ' << edit.at << '+' << edit.length << " from "
         << edit.lowerFrom;
}

namespace {

constexpr DifferenceKind CHANGED = DifferenceKind::Changed;
constexpr DifferenceKind INSERTED = DifferenceKind::Inserted;
constexpr DifferenceKind DELETED = DifferenceKind::Deleted;

TEST(AlignedEdits, EachDifferenceBecomesItsEditsLastFirst) {
    struct Case {
        const char* name;
        std::vector<AlignedDifference> differences;
        std::vector<AlignedEdit> expected;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"a change of one length", {{CHANGED, 10, 4, 12, 4}}, {{EditStep::Write, 10, 4, 12}}},
        {"a longer change",
         {{CHANGED, 10, 2, 12, 5}},
         {{EditStep::Write, 10, 2, 12}, {EditStep::Insert, 12, 3, 14}}},
        {"a shorter change",
         {{CHANGED, 10, 5, 12, 2}},
         {{EditStep::Write, 10, 2, 12}, {EditStep::Delete, 12, 3, 0}}},
        {"an insert", {{INSERTED, 7, 0, 7, 9}}, {{EditStep::Insert, 7, 9, 7}}},
        {"a delete", {{DELETED, 7, 9, 7, 0}}, {{EditStep::Delete, 7, 9, 0}}},
        {"three, from the last",
         {{INSERTED, 100, 0, 100, 3}, {DELETED, 200, 10, 203, 0}, {CHANGED, 300, 1, 293, 1}},
         {{EditStep::Write, 300, 1, 293}, {EditStep::Delete, 200, 10, 0}, {EditStep::Insert, 100, 3, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editsOfAlignment(c.differences), c.expected);
    }
}

} // namespace
} // namespace tav
