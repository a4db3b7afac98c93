/*
 * Checks the arithmetic behind moving a caret in a pane of byte rows, in three steps. caretTarget
 * picks the address a key leads to and keeps it inside the data; topFollowing then decides which
 * address the first row must show to keep that target in view; caretCell finds the rectangle of
 * the digit or character at an address. The steps share no state: addresses, view and layout are
 * passed in, so the tables need no window.
 */
#include "pane/caret_move.h"

#include "pane/pane_metrics.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(CaretMoveTest, TargetsStayInsideTheData) {
    // Data 0x1000 .. 0x10FF shown in rows of 16 from a top that is no whole
    // row from the data's start (a Go to put it at 0x1003), 4 whole rows in view.
    const AddressRange data{0x1000, 0x100};
    // Rows start at 0x1003 plus or minus multiples of 16, so 0x1025 lies in the row 0x1023 to
    // 0x1032, and those are its home and end.
    const CaretView view{0x1003, 16, 4};
    struct Case {
        const char* name;
        CaretMove move;
        Address from;
        Address to;
    };
    const Case cases[] = {
        {"home: the row's start counts from the top", CaretMove::RowStart, 0x1025, 0x1023},
        {"end", CaretMove::RowEnd, 0x1025, 0x1032},
        {"home on a row above the top", CaretMove::RowStart, 0x1001, 0x1000},
        {"end on the row above the top", CaretMove::RowEnd, 0x1001, 0x1002},
        {"end on the last row stops at the last byte", CaretMove::RowEnd, 0x10F9, 0x10FF},
        {"up", CaretMove::Up, 0x1025, 0x1015},
        {"up on the first row", CaretMove::Up, 0x1005, 0x1000},
        {"page up: four rows", CaretMove::PageUp, 0x1045, 0x1005},
        {"page down", CaretMove::PageDown, 0x1045, 0x1085},
        {"page down near the end", CaretMove::PageDown, 0x10C1, 0x10FF},
        {"left from past the end comes back to the last byte", CaretMove::Left, 0x2000, 0x10FE},
        {"right from below the base", CaretMove::Right, 0x10, 0x1001},
        {"data start", CaretMove::DataStart, 0x1080, 0x1000},
        {"data end", CaretMove::DataEnd, 0x1080, 0x10FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A start outside the data is first brought to the nearest byte and then moved: Left from
        // 0x2000 goes to 0x10FF and then 0x10FE. The result is limited too: PageDown from 0x10C1
        // would reach 0x1101 and stops at 0x10FF.
        EXPECT_EQ(caretTarget(c.move, c.from, data, view), c.to);
    }
    // Empty data has no last byte to stop at, so the target is its base wherever the caret was.
    EXPECT_EQ(caretTarget(CaretMove::Right, 0x1234, AddressRange{0x500, 0}, view), 0x500U);
    // The last byte of the address space is no overflow.
    EXPECT_EQ(caretTarget(CaretMove::PageDown, ~Address{0} - 5, AddressRange{~Address{0} - 9, 10}, view),
              ~Address{0});
}

// A single step scrolls just far enough: 0x1045 lies in row 0x1043, which becomes the fourth row
// when the top is 0x1013. Page moves shift the top by the whole page instead: from 0x1003 to
// 0x1043, although 0x1023 would already show 0x1055. Near address 0 the top keeps its offset of 3
// within 16 where it can, and is 0 where that row would start below 0.
TEST(CaretMoveTest, TheTopScrollsAsLittleAsItMustAndKeepsItsPlaceInARow) {
    const CaretView view{0x1003, 16, 4}; // rows 0x1003, 0x1013, 0x1023, 0x1033
    struct Case {
        const char* name;
        CaretMove move;
        Address from;
        Address to;
        Address top;
    };
    const Case cases[] = {
        {"inside the view", CaretMove::Down, 0x1010, 0x1020, 0x1003},
        {"one row below", CaretMove::Down, 0x1035, 0x1045, 0x1013},
        {"far below", CaretMove::DataEnd, 0x1010, 0x10FF, 0x10C3},
        {"one row above", CaretMove::Up, 0x1005, 0x1000, 0x0FF3},
        {"page down moves the rows with the end", CaretMove::PageDown, 0x1015, 0x1055, 0x1043},
        {"page up", CaretMove::PageUp, 0x1035, 0x0FF5, 0x0FC3},
        {"page up near address 0 keeps the row phase", CaretMove::PageUp, 0x1045, 0x0005, 0x0003},
        {"a row that would start below 0", CaretMove::DataStart, 0x1045, 0x0001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(topFollowing(c.move, c.from, c.to, view), c.top);
    }
}

TEST(CaretMoveTest, CaretCellIsTheDigitOrCharacterTypingGoesTo) {
    PaneLayout layout;
    layout.wordSize = 2;
    // Cells are 10 wide and 20 high. The width fits 5 offset cells, 8 words of 5 cells and 16
    // characters exactly, which gives the 16 bytes a row that the cases count on.
    const PaneGeometry geometry = computeMetrics(Rect{0, 0, 10, 20}, 10 * (5 + 8 * 5 + 16), layout);
    ASSERT_EQ(geometry.bytesPerRow, 16U);
    // Offset "0000 " is 5 cells; a word of two bytes "0001 " is 5 cells.
    const int hexX = 50;
    const int charX = hexX + 8 * 50;
    struct Case {
        const char* name;
        Address address;
        EditState state;
        bool shown;
        Rect cell;
    };
    const Case cases[] = {
        {"high digit of a word's first byte", 0x22, EditState::HighNibble, true, {hexX + 50, 20, 10, 20}},
        {"low digit of a word's second byte", 0x23, EditState::LowNibble, true, {hexX + 50 + 30, 20, 10, 20}},
        {"character", 0x23, EditState::Character, true, {charX + 30, 20, 10, 20}},
        {"above the top", 0x0F, EditState::HighNibble, false, {}},
        {"below the rows", 0x40 + 0x10 * 3, EditState::HighNibble, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rect cell;
        // Example: 0x23 is 0x13 bytes after the top 0x10, so it is in row 1 at byte 3. Its low
        // digit is the fourth of the second word, 30 to the right of that word's start at hexX +
        // 50.
        ASSERT_EQ(caretCell(geometry, 0x10, 4, c.address, c.state, cell), c.shown);
        if (c.shown) {
            EXPECT_EQ(cell.left, c.cell.left);
            EXPECT_EQ(cell.top, c.cell.top);
            EXPECT_EQ(cell.width, c.cell.width);
            EXPECT_EQ(cell.height, c.cell.height);
        }
    }
    PaneLayout charactersOnly = layout;
    charactersOnly.showBytes = false;
    Rect cell;
    // The address is in view, but a caret on a hex digit has no cell once the byte column is
    // hidden.
    EXPECT_FALSE(caretCell(computeMetrics(Rect{0, 0, 10, 20}, 400, charactersOnly), 0x10, 4, 0x12,
                           EditState::HighNibble, cell));
}

} // namespace
} // namespace tav
