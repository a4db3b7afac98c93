/*
 * Checks the arithmetic that places a pane's columns and maps between pixels and addresses, with
 * no window involved. A cell size, a client width and a PaneLayout go into computeMetrics, and the
 * PaneGeometry it returns is what hitTest, columnAt and pointOf work from, so the column positions
 * are pinned down first and the mappings after them. clientWidthFor runs the other way, from a row
 * length to a width, and is checked by feeding its answer back to computeMetrics. The expected
 * numbers are worked out by hand from two fixed cell sizes, 7 by 13 and 8 by 16.
 */
#include "pane/pane_metrics.h"

#include "settings/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tav {
namespace {

constexpr Rect CELL_7_BY_13{0, 0, 7, 13};

// An offset size of 2 gives an offset column of 5 cells, two digits a byte and one space, on which
// the expected x values rest. The word size is passed on unchecked, so that 0 and negative sizes
// reach the code under test. chosenBytesPerRow keeps its default, which lets the client width
// decide the row length.
PaneLayout layoutWith(int wordSize, bool showOffset = true, bool showBytes = true, bool showChars = true) {
    PaneLayout layout;
    layout.showOffset = showOffset;
    layout.showBytes = showBytes;
    layout.showChars = showChars;
    layout.wordSize = wordSize;
    layout.offsetSize = 2;
    return layout;
}

// A word of w bytes takes 2w + 1 cells for its digits and space, plus w cells for its characters.
// For w = 4 that is 9 + 4 = 13; a hidden column adds nothing.
TEST(CellsPerWord, CountsDigitSpaceAndCharacterCells) {
    struct Case {
        int wordSize;
        bool showBytes;
        bool showChars;
        std::int64_t cells;
    };
    const Case cases[] = {
        {1, true, true, 4},  {1, true, false, 3},  {1, false, true, 1},  {2, true, true, 7},
        {2, true, false, 5}, {2, false, true, 2},  {4, true, true, 13},  {4, true, false, 9},
        {4, false, true, 4}, {1, false, false, 0}, {4, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("word size " + std::to_string(c.wordSize) + " bytes " + std::to_string(c.showBytes) +
                     " chars " + std::to_string(c.showChars));
        EXPECT_EQ(cellsPerWord(layoutWith(c.wordSize, true, c.showBytes, c.showChars)), c.cells);
    }
}

// The offset column takes 35 of the 232 pixels and leaves 197. A word of one byte needs 4 x 7 =
// 28, so 7 fit, and the odd count is rounded down to 6 bytes. The character column then starts at
// 35 + 6 x 3 x 7 = 161. Words of two need 49 pixels: 4 fit, which makes 8 bytes.
TEST(ComputeMetrics, WorkedExampleCell7By13Width232) {
    struct Case {
        int wordSize;
        Size bytesPerRow;
        int charColumnX;
        int charColumnEnd;
    };
    const Case cases[] = {
        {1, 6, 161, 203},
        {2, 8, 175, 231},
        {4, 8, 161, 217},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("word size " + std::to_string(c.wordSize));
        const PaneGeometry geometry = computeMetrics(CELL_7_BY_13, 232, layoutWith(c.wordSize));
        EXPECT_EQ(geometry.metrics.offsetColumnX, 0);
        EXPECT_EQ(geometry.metrics.hexColumnX, 35);
        EXPECT_EQ(geometry.bytesPerRow, c.bytesPerRow);
        EXPECT_EQ(geometry.metrics.charColumnX, c.charColumnX);
        // The end of the character column is derived here, one cell a byte. It must not pass the
        // client's 232 pixels.
        EXPECT_EQ(geometry.metrics.charColumnX + 7 * static_cast<int>(geometry.bytesPerRow), c.charColumnEnd);
        EXPECT_EQ(geometry.metrics.cellRect.width, 7);
        EXPECT_EQ(geometry.metrics.cellRect.height, 13);
        EXPECT_EQ(geometry.clientWidth, 232);
    }
}

// Covers rows that hold few or no bytes and layouts with hidden columns. With no bytes the
// character column falls back to the hex column's x. When characters are hidden it sits at the
// client width instead, 232 or even 20, so that no point inside the client area counts as a
// character once the pane is wide enough for its offset column.
TEST(ComputeMetrics, EdgesOfTheRowWidth) {
    struct Case {
        const char* name;
        int clientWidth;
        PaneLayout layout;
        Size bytesPerRow;
        int hexColumnX;
        int charColumnX;
    };
    const Case cases[] = {
        // 35 + 28 = 63: room for exactly one word of one byte, rounded down to 0.
        {"one word of one byte", 63, layoutWith(1), 0, 35, 35},
        {"two words of one byte", 91, layoutWith(1), 2, 35, 35 + 7 * 6},
        {"offset hidden", 232, layoutWith(1, false), 8, 0, 7 * 24},
        {"hex column hidden", 232, layoutWith(1, true, false, true), 28, 35, 35},
        {"character column hidden", 232, layoutWith(1, true, true, false), 8, 35, 232},
        {"client narrower than the offset column", 20, layoutWith(1), 0, 35, 35},
        {"client narrower, character column hidden", 20, layoutWith(1, true, true, false), 0, 35, 20},
        {"negative client width", -5, layoutWith(2), 0, 35, 35},
        {"both byte columns hidden", 232, layoutWith(1, true, false, false), 0, 35, 35},
        {"word size 0 counts as 1", 232, layoutWith(0), 6, 35, 161},
        {"negative word size counts as 1", 232, layoutWith(-3), 6, 35, 161},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaneGeometry geometry = computeMetrics(CELL_7_BY_13, c.clientWidth, c.layout);
        EXPECT_EQ(geometry.bytesPerRow, c.bytesPerRow);
        EXPECT_EQ(geometry.metrics.hexColumnX, c.hexColumnX);
        EXPECT_EQ(geometry.metrics.charColumnX, c.charColumnX);
    }
}

// The width is (2 x size + 1) x 7 pixels after the size is held to its range: 3 gives 49, 12
// counts as 8 and gives 119, and 0 counts as 1 and gives 21.
TEST(ComputeMetrics, OffsetSizeSetsTheOffsetColumnWidth) {
    struct Case {
        int offsetSize;
        int hexColumnX;
    };
    // 2 to 8 as given; below 1 and above 8 (no address has more bytes) held to 1..8.
    const Case cases[] = {{2, 35}, {3, 49}, {4, 63}, {8, 119}, {12, 119}, {1, 21}, {0, 21}, {-4, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE("offset size " + std::to_string(c.offsetSize));
        PaneLayout layout = layoutWith(1);
        layout.offsetSize = c.offsetSize;
        EXPECT_EQ(computeMetrics(CELL_7_BY_13, 500, layout).metrics.hexColumnX, c.hexColumnX);
    }
}

// A cell of zero width would be a divisor of zero when words are fitted into the row, so this case
// must answer no bytes.
TEST(ComputeMetrics, UnmeasuredCellGivesNoBytes) {
    const PaneGeometry geometry = computeMetrics(Rect{}, 232, layoutWith(1));
    EXPECT_EQ(geometry.bytesPerRow, 0u);
    EXPECT_EQ(geometry.metrics.hexColumnX, 0);
}

TEST(PaneLayoutFrom, TakesTheViewSettings) {
    Settings settings;
    settings.showOffset = 0;
    settings.showBytes = 2; // only a settings file says so; any non-zero is on
    settings.showChars = 1;
    settings.wordSize = 4;
    settings.offsetSize = 3;
    const PaneLayout layout = paneLayoutFrom(settings);
    EXPECT_FALSE(layout.showOffset);
    EXPECT_TRUE(layout.showBytes);
    EXPECT_TRUE(layout.showChars);
    EXPECT_EQ(layout.wordSize, 4);
    EXPECT_EQ(layout.offsetSize, 3);
}

// A point in client pixels and the address it must hit; the name shows up in the trace when a case
// fails.
struct HitCase {
    const char* name;
    int x;
    int y;
    Address expected;
};

// Runs the cases against one geometry, with top as the address of the first byte in row 0.
void expectHits(const PaneGeometry& geometry, Address top, std::initializer_list<HitCase> cases) {
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hitTest(geometry, top, c.x, c.y), c.expected);
    }
}

// A hit is top + row x 6 + column, where the row is y / 13. The column is not held to the row: x =
// 400 gives (400 - 161) / 7 = 34, so a point far to the right runs on into later rows. The offset
// column counts as column 0.
TEST(HitTest, WordSizeOne) {
    // hex column 35..161 (6 bytes of 3 cells), character column from 161.
    const PaneGeometry geometry = computeMetrics(CELL_7_BY_13, 232, layoutWith(1));
    expectHits(geometry, 1000,
               {
                   {"offset column of the top row", 0, 0, 1000},
                   {"offset column of row 3", 20, 3 * 13 + 5, 1000 + 3 * 6},
                   {"first digit", 35, 0, 1000},
                   {"space after the first byte belongs to it", 35 + 20, 0, 1000},
                   {"second byte", 35 + 21, 0, 1001},
                   {"last hex cell of the row", 160, 0, 1005},
                   {"first character cell", 161, 0, 1000},
                   {"last character cell", 161 + 5 * 7, 12, 1005},
                   {"right of the last character counts into the next row", 161 + 6 * 7, 0, 1006},
                   {"right of the client area", 400, 0, 1000 + 34},
                   {"row 1", 35, 13, 1006},
                   {"below the data", 35, 13 * 100, 1000 + 600},
               });
}

// A word of two is 5 cells wide, so each byte owns two and a half cells and the boundary falls
// inside a cell. The multiplication has to come before the division, or that half would be lost.
TEST(HitTest, WordSizeTwoSplitsTheThirdCell) {
    const PaneGeometry geometry = computeMetrics(CELL_7_BY_13, 232, layoutWith(2));
    expectHits(geometry, 0,
               {
                   {"17 pixels in: (17 x 2) / 5 = 6, 6 / 7 = 0", 35 + 17, 0, 0},
                   {"18 pixels in: 36 / 5 = 7, 7 / 7 = 1", 35 + 18, 0, 1},
                   {"second word", 35 + 35, 0, 2},
               });
}

// Hiding a column moves the boundaries that hitTest compares x with. Without the hex column a row
// holds 28 bytes, so row 1 starts at 50 + 28. Without characters their column starts at 232, and x
// = 246 is 14 pixels in, which is byte 2.
TEST(HitTest, ColumnLayouts) {
    expectHits(computeMetrics(CELL_7_BY_13, 232, layoutWith(1, false)), 50,
               {
                   {"offset hidden: x 0 lies in the hex column", 0, 0, 50},
                   {"offset hidden: second byte", 21, 0, 51},
               });
    expectHits(computeMetrics(CELL_7_BY_13, 232, layoutWith(1, true, false, true)), 50,
               {
                   {"hex hidden: offset column picks column 0", 10, 13, 50 + 28},
                   {"hex hidden: every other point is a character", 35 + 7 * 3, 0, 53},
               });
    expectHits(computeMetrics(CELL_7_BY_13, 232, layoutWith(1, true, true, false)), 50,
               {
                   {"characters hidden: right of the client is the character branch", 232 + 7 * 2, 0, 52},
               });
}

// Rows above the pane round towards minus infinity: y = -1 and y = -13 are both row -1, and -14 is
// row -2. Division that truncates would put y = -1 in row 0. The sum is held at 0 because an
// unsigned address would otherwise wrap: top 4, one row up and one byte along is 4 - 6 + 1 = -1.
TEST(HitTest, SignedCoordinatesNeverGoBelowZero) {
    const PaneGeometry geometry = computeMetrics(CELL_7_BY_13, 232, layoutWith(1));
    expectHits(geometry, 1000,
               {
                   {"one pixel above the pane is the row before", 35, -1, 1000 - 6},
                   {"one row above", 35, -13, 1000 - 6},
                   {"just over one row above", 35, -14, 1000 - 12},
                   {"left of the pane is the row's first byte", -50, 13, 1006},
                   {"far above stops at address 0", 35, -13 * 1000, 0},
               });
    expectHits(geometry, 4, {{"above a top below one row stops at 0", 161 + 7, -1, 0}});
    expectHits(geometry, 0, {{"above a top at 0 stays at 0", 35, -1, 0}});
}

// Guards against a row or column sum narrowed to 32 bits, both forwards and backwards from the
// top.
TEST(HitTest, AddressesAbove4GiB) {
    const PaneGeometry geometry = computeMetrics(CELL_7_BY_13, 232, layoutWith(1));
    const Address top = 0x7FFF'0000'1000;
    EXPECT_EQ(hitTest(geometry, top, 35 + 21, 13 * 2), top + 12 + 1);
    EXPECT_EQ(hitTest(geometry, top, 35, -13), top - 6);
}

// A default geometry has no cell size and no row length to divide by, so any point falls back to
// the top address.
TEST(HitTest, UnmeasuredCellAnswersTheTop) {
    PaneGeometry geometry;
    EXPECT_EQ(hitTest(geometry, 77, 100, 100), 77u);
}

// The round trip over the word sizes, with cells of 8 x 16 and a two-byte
// offset column (5 cells, 40 pixels), every layout 16 bytes wide. A word of
// w bytes is 2w + 1 cells in the hex column, shared evenly by its bytes: the
// point of a byte is the middle of its share. The top row starts at 0x100.
constexpr Rect CELL_8_BY_16{0, 0, 8, 16};
constexpr Address ROUND_TRIP_TOP = 0x100;

// Expected values for one word size, shared by the width test and the round trip.
struct WordSizeCase {
    int wordSize;
    // What clientWidthFor(16) answers: 40 + 16 / w words of (3w + 1) x 8 pixels.
    int clientWidth;
    // The bytes per row one pixel narrower: one word fewer, rounded down to even.
    Size narrowerBytesPerRow;
    int charColumnX;
    // The points of the bytes 0, 3, 5 and 15 of a row in the hex column and
    // in the character column (charColumnX + 8 x byte + 4).
    std::array<int, 4> hexX;
    std::array<int, 4> charX;
};

// Where a share is an odd number of pixels its middle is rounded down, so a share of 17 puts the
// point 8 pixels in.
const WordSizeCase WORD_SIZE_CASES[] = {
    // Shares of 24: 40 + 24 x byte + 12.
    {1, 552, 14, 424, {52, 124, 172, 412}, {428, 452, 468, 548}},
    // Words of 40, shares of 20: byte 5 is 40 + 2 x 40 + 20 + 10.
    {2, 488, 14, 360, {50, 110, 150, 350}, {364, 388, 404, 484}},
    // Words of 72, shares of 18: byte 15 is 40 + 3 x 72 + 3 x 18 + 9.
    {4, 456, 12, 328, {49, 103, 139, 319}, {332, 356, 372, 452}},
    // Words of 136, shares of 17: byte 15 is 40 + 136 + 7 x 17 + 8.
    {8, 440, 8, 312, {48, 99, 133, 303}, {316, 340, 356, 436}},
};

// Shows that the width is the smallest that holds 16 bytes: the exact width gives 16, and one
// pixel less loses a word. For words of one byte that leaves 15, which rounds down to 14.
TEST(PaneGeometry, ClientWidthForGivesThatManyBytesPerRow) {
    for (const WordSizeCase& c : WORD_SIZE_CASES) {
        SCOPED_TRACE("word size " + std::to_string(c.wordSize));
        const PaneLayout layout = layoutWith(c.wordSize);
        EXPECT_EQ(clientWidthFor(CELL_8_BY_16, layout, 16), c.clientWidth);
        const PaneGeometry geometry = computeMetrics(CELL_8_BY_16, c.clientWidth, layout);
        EXPECT_EQ(geometry.bytesPerRow, 16u);
        EXPECT_EQ(geometry.metrics.hexColumnX, 40);
        EXPECT_EQ(geometry.metrics.charColumnX, c.charColumnX);
        EXPECT_EQ(computeMetrics(CELL_8_BY_16, c.clientWidth - 1, layout).bytesPerRow, c.narrowerBytesPerRow);
    }
}

// The same check for hidden columns and unusual sizes. Fourteen bytes in words of 4 need 4 words,
// so the width is 40 + 4 x 13 x 8 = 456, the same as for 16 bytes; one pixel less leaves 3 words,
// or 12 bytes.
TEST(PaneGeometry, ClientWidthForOtherLayouts) {
    struct Case {
        const char* name;
        PaneLayout layout;
        int bytesPerRow;
        int clientWidth;
        Size narrowerBytesPerRow;
    };
    PaneLayout wideOffset = layoutWith(1);
    wideOffset.offsetSize = 4;
    PaneLayout unnormalised = layoutWith(0);
    unnormalised.offsetSize = 12;
    const Case cases[] = {
        {"offset hidden: 16 x 4 x 8", layoutWith(1, false), 16, 512, 14},
        {"four-byte offset: 9 cells", wideOffset, 16, 72 + 512, 14},
        {"hex hidden: one cell a byte", layoutWith(1, true, false, true), 16, 40 + 128, 14},
        {"characters hidden: 5 cells a word of 2", layoutWith(2, true, true, false), 16, 40 + 320, 14},
        {"a part word counts whole", layoutWith(4), 14, 456, 12},
        {"word size 0 and offset 12 held to 1 and 8", unnormalised, 16, 136 + 512, 14},
        {"no bytes", layoutWith(1), 0, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clientWidthFor(CELL_8_BY_16, c.layout, c.bytesPerRow), c.clientWidth);
        EXPECT_EQ(computeMetrics(CELL_8_BY_16, c.clientWidth - 1, c.layout).bytesPerRow,
                  c.narrowerBytesPerRow);
    }
}

// pointOf must give a point that hitTest takes back to the same address and columnAt to the same
// column, also for rows outside the view. For 0x123 the distance from the top is 35 = 2 x 16 + 3,
// so it is byte 3 of row 2 and y is 2 x 16 + 8 = 40.
TEST(PaneGeometry, PointOfAndHitTestRoundTrip) {
    // Each address with the row its point lies in (y is that row's middle)
    // and the index of its byte in hexX and charX (bytes 0, 3, 5, 15).
    struct AddressCase {
        Address address;
        int y;
        std::size_t byteIndex;
        const char* name;
    };
    const AddressCase addresses[] = {
        {0x100, 8, 0, "first byte of the top row"},  {0x105, 8, 2, "middle byte"},
        {0x10F, 8, 3, "last byte of the top row"},   {0xF0, -8, 0, "first byte of the row above"},
        {0xFF, -8, 3, "last byte of the row above"}, {0x123, 40, 1, "two rows below"},
    };
    for (const WordSizeCase& c : WORD_SIZE_CASES) {
        const PaneGeometry geometry = computeMetrics(CELL_8_BY_16, c.clientWidth, layoutWith(c.wordSize));
        for (const AddressCase& a : addresses) {
            for (const ByteColumn column : {ByteColumn::Hex, ByteColumn::Character}) {
                const bool hex = column == ByteColumn::Hex;
                SCOPED_TRACE("word size " + std::to_string(c.wordSize) + ", " + a.name +
                             (hex ? ", hex" : ", chars"));
                const PanePoint point = pointOf(geometry, ROUND_TRIP_TOP, a.address, column);
                // The parentheses keep the comma inside the braces from splitting the macro's
                // arguments. Comparing with fixed points as well catches an error that pointOf and
                // hitTest might share.
                EXPECT_EQ(point, (PanePoint{hex ? c.hexX.at(a.byteIndex) : c.charX.at(a.byteIndex), a.y}));
                EXPECT_EQ(hitTest(geometry, ROUND_TRIP_TOP, point.x, point.y), a.address);
                EXPECT_EQ(columnAt(geometry, point.x), column);
            }
        }
    }
}

// The character column's x is the one boundary, and it belongs to the characters. Points outside
// the pane still get an answer, which suits a drag that leaves it.
TEST(PaneGeometry, ColumnAtSplitsAtTheCharacterColumn) {
    const PaneGeometry geometry = computeMetrics(CELL_8_BY_16, 552, layoutWith(1));
    EXPECT_EQ(columnAt(geometry, -5), ByteColumn::Hex) << "left of the pane";
    EXPECT_EQ(columnAt(geometry, 10), ByteColumn::Hex) << "the offset column";
    EXPECT_EQ(columnAt(geometry, 423), ByteColumn::Hex) << "the last hex pixel";
    EXPECT_EQ(columnAt(geometry, 424), ByteColumn::Character) << "the first character pixel";
    EXPECT_EQ(columnAt(geometry, 900), ByteColumn::Character) << "right of the pane";
}

// A width of 60 leaves 20 pixels after the offset column, less than the 32 one word needs. pointOf
// then treats each byte as a row of its own instead of dividing by zero: address 12 is two rows
// below 10, and 9 is one row above.
TEST(PaneGeometry, PointOfWithoutBytesPerRowCountsOne) {
    const PaneGeometry geometry = computeMetrics(CELL_8_BY_16, 60, layoutWith(1));
    ASSERT_EQ(geometry.bytesPerRow, 0u);
    EXPECT_EQ(pointOf(geometry, 10, 12, ByteColumn::Hex), (PanePoint{52, 2 * 16 + 8}));
    EXPECT_EQ(pointOf(geometry, 10, 9, ByteColumn::Character), (PanePoint{40 + 4, -8}));
}

// The division rounds up: 1080 / 16 is 67.5, so 68 rows are at least partly visible, while 1088 is
// exactly 68. A cell height of 0 gives no rows.
TEST(RowsInView, CountsACutLastRow) {
    EXPECT_EQ(rowsInView(1080, 16), 68);
    EXPECT_EQ(rowsInView(1088, 16), 68);
    EXPECT_EQ(rowsInView(1, 16), 1);
    EXPECT_EQ(rowsInView(0, 16), 0);
    EXPECT_EQ(rowsInView(100, 0), 0);
}

// A chosen row width holds whatever the client's width, rounded up to whole
// words, and moves the character column to follow it.
TEST(ComputeMetrics, AChosenRowWidthHoldsInAnyClient) {
    struct Case {
        const char* name;
        int wordSize;
        Size chosen;
        int clientWidth;
        Size bytesPerRow;
        int charColumnX;
    };
    // Cells of 7 pixels, an offset column of 5 cells (35 pixels); a byte of
    // word size 1 takes 3 hex cells, a word of 4 takes 9.
    const Case cases[] = {
        {"fewer than fit", 1, 8, 1000, 8, 35 + 8 * 3 * 7},
        {"more than fit", 1, 32, 300, 32, 35 + 32 * 3 * 7},
        {"words of four", 4, 16, 1000, 16, 35 + 4 * 9 * 7},
        {"rounded up to a whole word", 4, 6, 1000, 8, 35 + 2 * 9 * 7},
    };
    // Fitting to the width would give other answers: 300 pixels have room for 8 bytes, not 32. A
    // choice of 6 in words of 4 becomes 2 words, so 8 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneLayout layout = layoutWith(c.wordSize);
        layout.chosenBytesPerRow = c.chosen;
        const PaneGeometry geometry = computeMetrics(CELL_7_BY_13, c.clientWidth, layout);
        EXPECT_EQ(geometry.bytesPerRow, c.bytesPerRow);
        EXPECT_EQ(geometry.metrics.charColumnX, c.charColumnX);
    }
    // A chosen width does not override hidden columns; with neither digits nor characters shown,
    // the row stays empty.
    PaneLayout hidden = layoutWith(1, true, false, false);
    hidden.chosenBytesPerRow = 16;
    EXPECT_EQ(computeMetrics(CELL_7_BY_13, 1000, hidden).bytesPerRow, 0U) << "no byte column, no bytes";
}

} // namespace
} // namespace tav
