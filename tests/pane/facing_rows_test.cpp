// The facing rows of two aligned buffers, eight bytes a row: every stretch
// starts a row in both panes, the shorter side's rows are a band, and the
// band's first row says what it stands for.
#include "pane/facing_rows.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// 20 shared bytes; 5 only in the lower buffer; 3 changed into 10; 7 only in
// the upper buffer; 4 shared.
FacingRows example() {
    return FacingRows({
        {0, 20, 0, 20, false},
        {20, 0, 20, 5, true},
        {20, 3, 25, 10, true},
        {23, 7, 35, 0, true},
        {30, 4, 35, 4, false},
    });
}

constexpr Size PER_ROW = 8;

TEST(FacingRowsTest, EachStretchStartsARowAndTheShorterSideShowsABand) {
    const FacingRows rows = example();
    ASSERT_EQ(rows.rowCount(PER_ROW), 8U);
    struct Case {
        Size row;
        bool upperBand;
        Size upperOffset;
        Size upperCount;
        const char* upperText;
        bool lowerBand;
        Size lowerOffset;
        Size lowerCount;
        const char* lowerText;
    };
    const Case cases[] = {
        {0, false, 0, 8, "", false, 0, 8, ""},
        {2, false, 16, 4, "", false, 16, 4, ""},
        {3, true, 20, 0, "5 bytes only in the lower pane", false, 20, 5, ""},
        {4, false, 20, 3, "", false, 25, 8, ""},
        {5, true, 23, 0, "7 bytes more in the lower pane", false, 33, 2, ""},
        {6, false, 23, 7, "", true, 35, 0, "7 bytes only in the upper pane"},
        {7, false, 30, 4, "", false, 35, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const FacingRow upper = rows.row(FacingSide::Upper, c.row, PER_ROW);
        const FacingRow lower = rows.row(FacingSide::Lower, c.row, PER_ROW);
        EXPECT_FALSE(upper.past);
        EXPECT_EQ(upper.band, c.upperBand);
        EXPECT_EQ(upper.offset, c.upperOffset);
        EXPECT_EQ(upper.count, c.upperCount);
        EXPECT_EQ(upper.text, c.upperText);
        EXPECT_EQ(upper.otherCount, c.lowerCount);
        EXPECT_EQ(lower.band, c.lowerBand);
        EXPECT_EQ(lower.offset, c.lowerOffset);
        EXPECT_EQ(lower.count, c.lowerCount);
        EXPECT_EQ(lower.text, c.lowerText);
    }
    EXPECT_TRUE(rows.row(FacingSide::Upper, 8, PER_ROW).past);
}

TEST(FacingRowsTest, AnOffsetLiesOnTheRowThatShowsIt) {
    const FacingRows rows = example();
    struct Case {
        FacingSide side;
        Size offset;
        Size row;
    };
    for (const Case& c : {
             Case{FacingSide::Upper, 0, 0},
             Case{FacingSide::Upper, 19, 2},
             // Past a band of its own: the next stretch that holds it.
             Case{FacingSide::Upper, 20, 4},
             Case{FacingSide::Lower, 20, 3},
             Case{FacingSide::Lower, 34, 5},
             Case{FacingSide::Upper, 29, 6},
             Case{FacingSide::Lower, 35, 7},
             // Past the end: the last row.
             Case{FacingSide::Upper, 100, 7},
         }) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(rows.rowOf(c.side, c.offset, PER_ROW), c.row);
    }
    // Another width counts the rows anew.
    EXPECT_EQ(rows.rowCount(4), 13U);
    EXPECT_EQ(rows.rowOf(FacingSide::Lower, 20, 4), 5U);
}

} // namespace
} // namespace tav
