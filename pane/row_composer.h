#pragma once
// The texts and colour slots of one pane row, in drawing order, with no
// window system involved: the offset, then for every byte its hex cell (and
// after a whole word the space that closes it) and its character cell, then
// the fillers up to the end of the hex column and up to the right edge.
//
// A paint fills a PaintWindow once, then composes its rows top to bottom
// with one RowCursor, which carries the class run from row to row, and one
// ComposedRow, whose storage is reused from row to row.

#include "core/buffer_pane.h"
#include "pane/paint_window.h"
#include "pane/pane_metrics.h"
#include "source/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

// Colour slots of the parts of a row that carry no byte.
inline constexpr int OFFSET_SLOT = 0;
inline constexpr int HEX_FILLER_SLOT = 1;
inline constexpr int CHAR_FILLER_SLOT = 2;

enum class RunKind : std::uint8_t {
    Offset,     // the row address and a space, slot 0
    HexCell,    // two digits, and the separating space with word size 1
    WordSpace,  // the space after a whole word (word sizes above 1)
    CharCell,   // one character
    HexFiller,  // spaces up to the character column, slot 1
    CharFiller, // spaces up to the right edge, slot 2
    GapText,    // a gap row's text and spaces up to the right edge, slot 2
};

// One run of text drawn with one pair of colours. A filler is one run of as
// many spaces as it has cells; its last cell may reach past the edge.
struct RowRun {
    int x = 0;
    int slot = 0;
    RunKind kind = RunKind::Offset;
    // The byte's shown class for HexCell, WordSpace and CharCell; Plain otherwise.
    RegionClass shownClass = RegionClass::Plain;
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;
};

struct ComposedRow {
    std::vector<RowRun> runs;
    // The texts of all runs, one after another.
    std::u16string text;

    [[nodiscard]] std::u16string_view textOf(const RowRun& run) const {
        return std::u16string_view(text).substr(run.textStart, run.textLength);
    }
    void clear() {
        runs.clear();
        text.clear();
    }
};

// The class answer of classify carried from byte to byte and row to row:
// while remaining is non-zero, the next byte takes regionClass without
// asking again.
struct ClassRun {
    RegionClass regionClass = RegionClass::Plain;
    Size remaining = 0;
};

// Where the next row starts. A paint starts it at (topAddress, 0, {}).
struct RowCursor {
    Address address = 0;
    // The paint-window cell of the row's first byte.
    Size firstCell = 0;
    ClassRun classRun;
};

// Composes the row at cursor into row (cleared first) and moves cursor on by
// one row. buffer is the pane's own buffer (for classify); window holds the
// bytes read for this paint. Cells past window's data show as blanks, still
// classified and coloured. When window has the other buffer's bytes, a Plain
// byte with data that the other buffer lacks or holds differently shows as
// Differs; the carried run keeps its own class.
// Cells from shownCells on are blank and plain (a short row of aligned panes).
void composeRow(const BufferPane& buffer, const PaintWindow& window, const PaneGeometry& geometry,
                RowCursor& cursor, ComposedRow& row, Size shownCells = ~Size{0});

// A row of aligned panes where this pane has no bytes: no offset, then from
// the hex column on, in the differences' colours up to the right edge, text
// (empty on the band's further rows).
void composeBandRow(const PaneGeometry& geometry, std::u16string_view text, ComposedRow& row);

// Composes the row of an unmapped gap [start, last] into row (cleared first):
// the offset of its start, then from the hex column on, in the character
// column's colours (a band across the hex cells) up to the right edge, the
// text "START-LAST unmapped"
// (addresses with at least the offset column's digits). A blank row (the
// rows below the gap above the highest mapping) has no offset and no text.
void composeGapRow(const PaneGeometry& geometry, Address start, Address last, bool blank, ComposedRow& row);

// The character the character column shows for a byte with data: 0x21..0x7E
// as themselves, every other byte but the space (0x20) as '.'.
[[nodiscard]] char16_t shownCharacter(Byte byte);

} // namespace tav
