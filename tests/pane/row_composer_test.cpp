/*
 * Checks what a pane row looks like once composed: which runs it holds, where they start, their
 * text and their colour slots. The usual path is to open a buffer over a temporary file, compute
 * the geometry, fill a PaintWindow from the top address and let composeRow read them through a
 * RowCursor. The window has to be filled first, and the cursor has to start at the window's first
 * address with cell 0, because cells are looked up by their index in the window. composeRow moves
 * the cursor on, so a second call gives the next row. Further tests look at the window's counts
 * and the shown characters directly.
 */
#include "pane/row_composer.h"

#include "pane/paint_window.h"
#include "tests/pane/pane_test_buffers.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

using test::describe;
using test::layoutOf;
using test::openBytes;
using test::slotsOf;
using test::textsOf;

// One character cell. With word size 1 a byte takes three of them in the hex column and one in the
// character column, which gives the 28 pixels per word below.
constexpr Rect CELL{0, 0, 7, 13};
// 35 + 8 words of 28 pixels = 259: eight bytes per row with word size 1,
// character column 203..259, then three filler cells to 280.
constexpr int WIDTH_FOR_EIGHT = 280;

// Geometry, window and cursor are members so that a test can inspect them after composeFirst, or
// drive composeRow itself over several rows.
class RowComposerTest : public ::testing::Test {
protected:
    // Composes the first row of a paint at top, with the geometry for width and layout.
    ComposedRow composeFirst(Address top, int width, const PaneLayout& layout,
                             const EditBuffer* other = nullptr) {
        geometry = computeMetrics(CELL, width, layout);
        window.fill(pane, other, top, PAINT_WINDOW);
        // Cell 0 of the window is the byte at top, so address and cell index start together and
        // must advance together.
        cursor = RowCursor{top, 0, {}};
        ComposedRow row;
        composeRow(pane, window, geometry, cursor, row);
        return row;
    }

    test::TemporaryFolder folder;
    BufferPane pane;
    PaneGeometry geometry;
    PaintWindow window;
    RowCursor cursor;
};

TEST_F(RowComposerTest, WorkedRowAtTheEndOfTheData) {
    std::vector<Byte> bytes(0x120, 0x11);
    // The data ends at 0x124, so the row from 0x120 has four bytes and four blank cells.
    bytes.insert(bytes.end(), {0x41, 0x20, 0x00, 0x7E});
    openBytes(pane, folder, "data", bytes);

    const ComposedRow row = composeFirst(0x120, WIDTH_FOR_EIGHT, layoutOf(1));
    ASSERT_EQ(geometry.bytesPerRow, 8u);
    // With word size 1 the closing space belongs to the hex cell's own run, except in the last
    // cell, which has two characters. The hex filler at 182 + 14 = 196 covers that place up to the
    // character column at 203.
    EXPECT_EQ(describe(row), "offset 0 s0 [0120 ]\n"
                             "hex 35 s1 [41 ]\n"
                             "char 203 s2 [A]\n"
                             "hex 56 s1 [20 ]\n"
                             "char 210 s2 [ ]\n"
                             "hex 77 s1 [00 ]\n"
                             "char 217 s2 [.]\n"
                             "hex 98 s1 [7E ]\n"
                             "char 224 s2 [~]\n"
                             "hex 119 s1 [   ]\n"
                             "char 231 s2 [ ]\n"
                             "hex 140 s1 [   ]\n"
                             "char 238 s2 [ ]\n"
                             "hex 161 s1 [   ]\n"
                             "char 245 s2 [ ]\n"
                             "hex 182 s1 [  ]\n"
                             "char 252 s2 [ ]\n"
                             "hexfill 196 s1 [ ]\n"
                             "charfill 259 s2 [   ]\n");
    // The cursor moves by the full row of 8, blank cells included, not by the four bytes that
    // exist.
    EXPECT_EQ(cursor.address, 0x128u);
    EXPECT_EQ(cursor.firstCell, 8u);
}

// From word size 2 on, the space after a word is a run of its own. The last word has none; the hex
// filler stands there instead, at 154 + 14 = 168 for word size 2.
TEST_F(RowComposerTest, WordSizesCloseEachWordWithASpaceRun) {
    openBytes(pane, folder, "data", test::countingBytes(64));
    struct Case {
        int wordSize;
        const char* hexPart;
        int hexFillerX;
    };
    const Case cases[] = {
        {2,
         "hex 35 s1 [00]\nhex 49 s1 [01]\nspace 63 s1 [ ]\nhex 70 s1 [02]\nhex 84 s1 [03]\nspace 98 s1 [ ]\n"
         "hex 105 s1 [04]\nhex 119 s1 [05]\nspace 133 s1 [ ]\nhex 140 s1 [06]\nhex 154 s1 [07]\n",
         168},
        {4,
         "hex 35 s1 [00]\nhex 49 s1 [01]\nhex 63 s1 [02]\nhex 77 s1 [03]\nspace 91 s1 [ ]\n"
         "hex 98 s1 [04]\nhex 112 s1 [05]\nhex 126 s1 [06]\nhex 140 s1 [07]\n",
         154},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("word size " + std::to_string(c.wordSize));
        // 232 pixels give 8 bytes for both sizes. After the offset 197 remain: four words of 7
        // cells (49 pixels) for size 2, two words of 13 cells (91 pixels) for size 4.
        ComposedRow row = composeFirst(0, 232, layoutOf(c.wordSize));
        ASSERT_EQ(geometry.bytesPerRow, 8u);
        // The last two runs are the hex filler and the character filler. This one is copied
        // because the erase below removes it from the row.
        const RowRun filler = row.runs[row.runs.size() - 2];
        EXPECT_EQ(filler.kind, RunKind::HexFiller);
        EXPECT_EQ(filler.x, c.hexFillerX);
        EXPECT_EQ(row.textOf(filler), u" ");
        std::erase_if(row.runs, [](const RowRun& run) {
            return run.kind != RunKind::HexCell && run.kind != RunKind::WordSpace;
        });
        EXPECT_EQ(describe(row), c.hexPart);
    }
}

TEST_F(RowComposerTest, TheSpaceAfterAWordTakesItsLastBytesColours) {
    openBytes(pane, folder, "data", test::countingBytes(64));
    pane.view().setSelection(1, 2); // bytes 1 and 2: across the space closing the first word
    const ComposedRow row = composeFirst(0, 232, layoutOf(2));
    EXPECT_EQ(slotsOf(row, RunKind::HexCell), "13311111");
    // Four words have three spaces between them. The first follows byte 1, which is selected, and
    // takes slot 3; the others follow bytes 3 and 5, which are plain.
    EXPECT_EQ(slotsOf(row, RunKind::WordSpace), "311");
    EXPECT_EQ(slotsOf(row, RunKind::CharCell), "23322222");
}

TEST_F(RowComposerTest, ASelectionPastTheEndColoursBlankCells) {
    openBytes(pane, folder, "data", {0xDE, 0xAD, 0xBE, 0xEF});
    // Covers 2 to 9 while the data ends after byte 3, so cells 4 to 7 have no byte but still take
    // the selection's slot.
    pane.view().setSelection(2, 8);
    const ComposedRow row = composeFirst(0, WIDTH_FOR_EIGHT, layoutOf(1));
    EXPECT_EQ(slotsOf(row, RunKind::HexCell), "11333333");
    // The four blank cells keep their width: three of 3 characters and the last of 2.
    EXPECT_EQ(textsOf(row, RunKind::HexCell), "DE AD BE EF " + std::string(3 * 3 + 2, ' '));
    EXPECT_EQ(slotsOf(row, RunKind::CharCell), "22333333");
    EXPECT_EQ(textsOf(row, RunKind::CharCell), "....    ");
}

TEST_F(RowComposerTest, RegionClassesPickTheirSlots) {
    openBytes(pane, folder, "data", test::countingBytes(64));
    pane.view().setSelection(0, 1);
    const Byte patch[] = {0xAA, 0xBB};
    pane.addPatch(2, 2, patch);
    pane.view().insertBookmark(5, 2);
    const ComposedRow row = composeFirst(0, WIDTH_FOR_EIGHT, layoutOf(1));
    // Cell by cell: 0 selected, 2 and 3 patched, 5 and 6 bookmarked, the others plain. Plain is
    // slot 1 in the hex column and 2 in the character column; the other classes use the same slot
    // in both.
    EXPECT_EQ(slotsOf(row, RunKind::HexCell), "31441661");
    EXPECT_EQ(slotsOf(row, RunKind::CharCell), "32442662");
    EXPECT_EQ(textsOf(row, RunKind::HexCell), "00 01 AA BB 04 05 06 07");
}

TEST_F(RowComposerTest, DifferenceViewAgainstAShorterBuffer) {
    openBytes(pane, folder, "own", {0x10, 0x11, 0x12, 0x13, 0x00, 0x00});
    BufferPane other;
    openBytes(other, folder, "other", {0x10, 0x99, 0x77, 0x13});
    pane.view().setSelection(2, 1);

    const ComposedRow row = composeFirst(0, WIDTH_FOR_EIGHT, layoutOf(1), &other);
    // 0 equal; 1 differs; 2 differs too but is Selected and keeps its colours;
    // 3 equal; 4 and 5 lie past the other's end (zeros, as a blank read would
    // leave them, so only the count can tell); 6 and 7 past this buffer's own end.
    EXPECT_EQ(slotsOf(row, RunKind::HexCell), "15315511");
    EXPECT_EQ(slotsOf(row, RunKind::CharCell), "25325522");
}

TEST_F(RowComposerTest, DifferenceViewAgainstALongerBufferMarksNothingPastTheOwnEnd) {
    openBytes(pane, folder, "own", {0x10, 0x11});
    BufferPane other;
    // Starts at 0x10 so that the two bytes both buffers have are equal. Cells 2 to 7 exist only in
    // the other buffer and must stay plain.
    openBytes(other, folder, "other", test::countingBytes(32, 0x10));
    const ComposedRow row = composeFirst(0, WIDTH_FOR_EIGHT, layoutOf(1), &other);
    EXPECT_EQ(slotsOf(row, RunKind::HexCell), "11111111");
}

TEST_F(RowComposerTest, WithoutTheDifferenceViewNothingDiffers) {
    openBytes(pane, folder, "own", {0x10, 0x11, 0x12, 0x13});
    // No other buffer is passed, so there is nothing to compare with and the bytes stay in the
    // plain slot.
    const ComposedRow row = composeFirst(0, WIDTH_FOR_EIGHT, layoutOf(1));
    EXPECT_EQ(slotsOf(row, RunKind::HexCell), "11111111");
}

TEST_F(RowComposerTest, AReversedSelectionLeavesItsStartPlain) {
    openBytes(pane, folder, "data", test::countingBytes(128));
    const Byte patch[] = {1, 2, 3, 4, 5};
    pane.addPatch(48, 5, patch);
    // Assigned directly, with the start above the end. Seen from 48, the start at 50 is cell 2,
    // and slot 3 appears nowhere in the row.
    pane.view().selection = Selection::between(50, 40);
    // 48 and 49 patched; 50 gets run 0 from classify and shows Plain although
    // the patch covers it; 51 and 52 patched again.
    const ComposedRow row = composeFirst(48, WIDTH_FOR_EIGHT, layoutOf(1));
    EXPECT_EQ(slotsOf(row, RunKind::HexCell), "44144111");
    // Cell 2 shows the patched byte 03 even though its colour is plain: the class decides the
    // slot, not the text. From 53 on the file's own bytes follow, 35 being 53 in hex.
    EXPECT_EQ(textsOf(row, RunKind::HexCell), "01 02 03 04 05 35 36 37");
}

TEST_F(RowComposerTest, NoBytesPerRowShowsTheOffsetAndTheFillers) {
    openBytes(pane, folder, "data", test::countingBytes(16));
    // 63 pixels: room for one word, rounded down to 0 bytes.
    const ComposedRow row = composeFirst(0x40, 63, layoutOf(1));
    ASSERT_EQ(geometry.bytesPerRow, 0u);
    // The 28 pixels after the offset become four character filler cells, and there is no hex
    // filler.
    EXPECT_EQ(describe(row), "offset 0 s0 [0040 ]\n"
                             "charfill 35 s2 [    ]\n");
    EXPECT_EQ(cursor.address, 0x40u) << "every row shows the same address";
}

// The text shows the low bytes of the address, two digits for each byte of offset size: size 2
// cuts 12345678 to 5678. Size 9 gives the same 16 digits as size 8, since an address has no more.
TEST_F(RowComposerTest, OffsetTextFollowsTheOffsetSize) {
    struct Case {
        int offsetSize;
        Address top;
        const char* text;
        int hexColumnX; // the hex column starts right after the text, 7 pixels a character
    };
    const Case cases[] = {
        {2, 0x12345678, "5678 ", 35},
        {3, 0x12345678, "345678 ", 49},
        {4, 0x12345678, "12345678 ", 63},
        {5, 0x7F12345678, "7F12345678 ", 77},
        {8, 0x0000'7FFF'1234'5678, "00007FFF12345678 ", 119},
        {9, 0xFEDC'BA98'7654'3210, "FEDCBA9876543210 ", 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset size " + std::to_string(c.offsetSize));
        // No buffer is opened here; the offset column needs only the address and the layout.
        const ComposedRow row = composeFirst(c.top, 400, layoutOf(1, c.offsetSize));
        ASSERT_FALSE(row.runs.empty());
        EXPECT_EQ(row.runs[0].kind, RunKind::Offset);
        EXPECT_EQ(row.runs[0].slot, OFFSET_SLOT);
        EXPECT_EQ(textsOf(row, RunKind::Offset), c.text);
        // The run after the offset starts at the hex column, so its x checks the width: size 4 has
        // 8 digits and a space, 9 * 7 = 63.
        EXPECT_EQ(row.runs[1].x, c.hexColumnX);
    }
}

TEST_F(RowComposerTest, HiddenColumns) {
    openBytes(pane, folder, "data", {0x41, 0x42});
    PaneLayout noOffset = layoutOf(1);
    // Without the offset column the hex column starts at x 0 and the whole width is shared out
    // among the words.
    noOffset.showOffset = false;
    ComposedRow row = composeFirst(0, 60, noOffset);
    // 60 / 28 = 2 words; hex 0..42 ("41 " "42"), character column from 42.
    EXPECT_EQ(describe(row), "hex 0 s1 [41 ]\nchar 42 s2 [A]\nhex 21 s1 [42]\nchar 49 s2 [B]\n"
                             "hexfill 35 s1 [ ]\ncharfill 56 s2 [ ]\n");

    PaneLayout bytesOnly = layoutOf(1);
    bytesOnly.showChars = false;
    row = composeFirst(0, 100, bytesOnly);
    // 65 / 21 = 3 words, 2 bytes; the hex filler runs to the right edge, its
    // last cell cut by it.
    EXPECT_EQ(describe(row), "offset 0 s0 [0000 ]\nhex 35 s1 [41 ]\nhex 56 s1 [42]\nhexfill 70 s1 [     ]\n");

    PaneLayout charsOnly = layoutOf(1);
    charsOnly.showBytes = false;
    // 15 pixels remain after the offset: two characters of 7, and one pixel that still gets a
    // filler cell, cut off by the edge.
    row = composeFirst(0, 50, charsOnly);
    EXPECT_EQ(describe(row), "offset 0 s0 [0000 ]\nchar 35 s2 [A]\nchar 42 s2 [B]\n"
                             "charfill 49 s2 [ ]\n");
}

TEST_F(RowComposerTest, TheClassRunCarriesAcrossRows) {
    openBytes(pane, folder, "data", test::countingBytes(64));
    pane.view().setSelection(5, 8); // 5..12, over the boundary of the first two rows
    geometry = computeMetrics(CELL, WIDTH_FOR_EIGHT, layoutOf(1));
    window.fill(pane, nullptr, 0, PAINT_WINDOW);
    // Set up by hand instead of through composeFirst, because the same cursor has to go on into
    // the second row.
    cursor = RowCursor{0, 0, {}};
    ComposedRow row;

    composeRow(pane, window, geometry, cursor, row);
    EXPECT_EQ(slotsOf(row, RunKind::HexCell), "11111333");
    EXPECT_EQ(cursor.classRun.regionClass, RegionClass::Selected);
    // The run is 8 long and the first row used up cells 5, 6 and 7, so 5 are left. The next row
    // starts with these.
    EXPECT_EQ(cursor.classRun.remaining, 5u);

    composeRow(pane, window, geometry, cursor, row);
    EXPECT_EQ(slotsOf(row, RunKind::HexCell), "33333111");
    // The same ComposedRow is used for both calls; only the second row's offset shows, so
    // composeRow replaces the earlier runs.
    EXPECT_EQ(textsOf(row, RunKind::Offset), "0008 ");
    EXPECT_EQ(textsOf(row, RunKind::HexCell), "08 09 0A 0B 0C 0D 0E 0F");
}

TEST_F(RowComposerTest, CellsPastThePaintWindowArePastTheData) {
    openBytes(pane, folder, "data", test::countingBytes(4096));
    geometry = computeMetrics(CELL, WIDTH_FOR_EIGHT, layoutOf(1));
    // Only 16 cells, two rows, although the file has 4096 bytes. The third row starts at cell 16
    // and comes out blank, so a window has to be filled for as many cells as will be composed.
    window.fill(pane, nullptr, 0, 16);
    cursor = RowCursor{0, 0, {}};
    ComposedRow row;
    composeRow(pane, window, geometry, cursor, row);
    composeRow(pane, window, geometry, cursor, row);
    EXPECT_EQ(textsOf(row, RunKind::HexCell), "08 09 0A 0B 0C 0D 0E 0F");
    composeRow(pane, window, geometry, cursor, row);
    EXPECT_EQ(textsOf(row, RunKind::HexCell), std::string(7 * 3 + 2, ' '));
}

TEST(ShownCharacter, GraphicBytesShowAsThemselves) {
    struct Case {
        Byte byte;
        char16_t shown;
    };
    // The cases sit on both sides of the limits: 0x20 to 0x7E show as themselves, while 0x1F, 0x7F
    // and the bytes from 0x80 up show as a dot.
    const Case cases[] = {
        {0x20, u' '}, {0x21, u'!'}, {0x41, u'A'}, {0x7E, u'~'}, {0x00, u'.'}, {0x0D, u'.'},
        {0x1F, u'.'}, {0x7F, u'.'}, {0x80, u'.'}, {0xE9, u'.'}, {0xFF, u'.'},
    };
    for (const Case& c : cases) {
        // As an int the byte appears in the trace as a number, not as a raw character.
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(shownCharacter(c.byte), c.shown);
    }
}

// The result is the product of the arguments, 68 * 58 = 3944, but not less than PAINT_WINDOW. A
// zero on either side gives that minimum.
TEST(PaintWindowCells, AtLeast1024AndEveryCellOfATallPane) {
    EXPECT_EQ(paintWindowCells(68, 58), 68u * 58u);
    EXPECT_EQ(paintWindowCells(10, 8), PAINT_WINDOW);
    EXPECT_EQ(paintWindowCells(0, 8), PAINT_WINDOW);
    EXPECT_EQ(paintWindowCells(100, 0), PAINT_WINDOW);
}

TEST(PaintWindow, ATallPaneShowsDataPast1024Bytes) {
    test::TemporaryFolder folder;
    BufferPane pane;
    BufferPane other;
    openBytes(pane, folder, "own", test::countingBytes(3000));
    openBytes(other, folder, "other", test::countingBytes(1500));
    PaintWindow window;
    window.fill(pane, &other, 100, paintWindowCells(100, 20));
    EXPECT_EQ(window.cells(), 2000u);
    EXPECT_EQ(window.ownCount(), 2000u);
    // The other buffer ends at 1500, and the window starts at 100.
    EXPECT_EQ(window.otherCount(), 1400u);
    EXPECT_TRUE(window.hasOther());
    // The index counts from the window's start, so cell 1900 is address 2000; the counting bytes
    // wrap, hence the cast.
    EXPECT_EQ(window.own(1900), static_cast<Byte>(2000));

    // A later, smaller paint keeps the storage but counts only its own cells.
    window.fill(pane, nullptr, 2990, PAINT_WINDOW);
    // Only 2990 to 2999 are left of the file. The counts of the earlier, larger fill must not show
    // through.
    EXPECT_EQ(window.ownCount(), 10u);
    EXPECT_FALSE(window.hasOther());
    EXPECT_EQ(window.otherCount(), 0u);
}

// A file placed at 0x1003 shown from 0x1000, the start of its row: the
// three cells before its first byte are blank, its bytes follow in the same
// row; compared with a file placed at 0x1004, the cell where only this one
// has data differs.
TEST(PaintWindow, CellsBeforeAPlacedFilesFirstByteAreBlankAndTheRestShow) {
    test::TemporaryFolder folder;
    BufferPane pane;
    BufferPane other;
    const std::string path = folder.writeFile("placed.bin", test::countingBytes(16, 0x41));
    ASSERT_TRUE(pane.open(openFileSource(path), path, 0x1003)) << pane.lastError();
    ASSERT_TRUE(other.open(openFileSource(path), path, 0x1004)) << other.lastError();
    // The file was opened without openBytes, so the fresh selection has to be moved away here.
    pane.view().setSelection(test::FAR_AWAY, 1);
    PaintWindow window;
    window.fill(pane, &other, 0x1000, PAINT_WINDOW);
    EXPECT_EQ(window.ownFirst(), 3U);
    // Counts from the window's start, leading blanks included: 3 blank cells and 16 bytes. The
    // data lies in the cells from ownFirst up to, but not including, ownCount.
    EXPECT_EQ(window.ownCount(), 19U);
    EXPECT_EQ(window.otherFirst(), 4U);
    EXPECT_FALSE(window.ownHas(2));
    EXPECT_TRUE(window.ownHas(3));
    EXPECT_EQ(window.own(3), 0x41);

    const PaneGeometry geometry = computeMetrics(CELL, WIDTH_FOR_EIGHT, test::layoutOf(1));
    RowCursor cursor{0x1000, 0, {}};
    ComposedRow row;
    composeRow(pane, window, geometry, cursor, row);
    std::u16string hex;
    std::u16string characters;
    std::vector<RegionClass> classes;
    // Hex and character runs alternate in the row, so each column is gathered by kind. classes
    // gets one entry per hex cell and can be indexed by cell.
    for (const RowRun& run : row.runs) {
        if (run.kind == RunKind::HexCell) {
            hex += row.textOf(run);
            classes.push_back(run.shownClass);
        } else if (run.kind == RunKind::CharCell) {
            characters += row.textOf(run);
        }
    }
    EXPECT_EQ(hex, u"         41 42 43 44 45");
    EXPECT_EQ(characters, u"   ABCDE");
    EXPECT_EQ(classes[3], RegionClass::Differs) << "the other file has no byte there";
    // Address 0x1004 holds this file's second byte, 0x42, and the other's first, 0x41.
    EXPECT_EQ(classes[4], RegionClass::Differs) << "41 against 42";
}

// A view that starts a whole window's cells below the data shows none.
TEST(PaintWindow, AViewFarBelowAPlacedFileHasNoData) {
    test::TemporaryFolder folder;
    BufferPane pane;
    const std::string path = folder.writeFile("placed.bin", test::countingBytes(16));
    ASSERT_TRUE(pane.open(openFileSource(path), path, 0x10000)) << pane.lastError();
    PaintWindow window;
    // The window's last cell is 0xFFFF, just below the first byte. The count is then 0, not the
    // number of blank cells.
    window.fill(pane, nullptr, 0x10000 - PAINT_WINDOW, PAINT_WINDOW);
    EXPECT_EQ(window.ownCount(), 0U);
}

} // namespace
} // namespace tav
