#pragma once
// The pane's geometry, both ways: where its three columns start, how many
// bytes a row holds and how wide a client must be for a number of them, which
// byte and column lie under a point and at which point a byte lies. All of it
// is integer arithmetic on the character cell, the client width and the view
// settings, so it runs and is tested without any window system; the widget
// only turns the answers into its own point and rectangle types.

#include "core/buffer_pane.h"
#include "core/rect.h"
#include "source/types.h"

#include <cstdint>

namespace tav {

struct Settings;

// The view settings the geometry and the row composer read, taken out of
// Settings so that the functions below stay pure.
struct PaneLayout {
    bool showOffset = true;
    bool showBytes = true;
    bool showChars = true;
    // Bytes per word in the hex column (1, 2 or 4 from the menus).
    int wordSize = 1;
    // Address bytes shown in the offset column (2 to 8 from the status refresh).
    int offsetSize = 2;
    // Bytes in a row chosen by the user (View > Bytes per Row), rounded up
    // to whole words; 0: as many whole words as the client's width holds.
    Size chosenBytesPerRow = 0;
};

// The layout of settings. Any non-zero flag counts as on.
[[nodiscard]] PaneLayout paneLayoutFrom(const Settings& settings);

// The layout as the geometry uses it: a word size below 1 counts as 1 and the
// offset size is held to 1..8 (an address has at most eight bytes), so no
// value a settings file can hold makes a divisor 0 or a column negative.
[[nodiscard]] PaneLayout normalisedLayout(const PaneLayout& layout);

struct PaneMetrics {
    // Always 0.
    int offsetColumnX = 0;
    // The offset column's width: 0 when it is hidden.
    int hexColumnX = 0;
    int charColumnX = 0;
    // The extent of the text "0" in the pane's font; left and top are 0.
    Rect cellRect;

    friend bool operator==(const PaneMetrics&, const PaneMetrics&) = default;
};

// Everything one paint works out before it draws, and what the pointer and
// the scroll arithmetic read until the next paint. bytesPerRow is the one
// number of bytes per row that the caller keeps for both panes.
struct PaneGeometry {
    PaneMetrics metrics;
    Size bytesPerRow = 0;
    int clientWidth = 0;
    // The layout the numbers were computed from (normalised).
    PaneLayout layout;
};

// The cells one word takes in a row: 2 x wordSize digit cells and a space in
// the hex column, wordSize cells in the character column. 0 when both
// columns are hidden.
[[nodiscard]] std::int64_t cellsPerWord(const PaneLayout& layout);

// The geometry of a pane whose client area is clientWidth pixels wide, drawn
// with cells of cell.width x cell.height. A client narrower than the offset
// column, a zero cell width, or both byte columns hidden give 0 bytes per
// row: the rows then show only their offsets and the fillers.
[[nodiscard]] PaneGeometry computeMetrics(const Rect& cell, int clientWidth, const PaneLayout& layout);

// The byte under the point (x, y) in client coordinates, for a view whose top
// row starts at topAddress. Coordinates are signed: a point left of the pane
// picks the first byte of its row, a point above the pane a row before the
// top row, never an address below 0. Nothing else is clamped: a point right
// of a row's last cell counts on into the following row, a point below the
// data gives an address past it. Without a measured cell (width or height
// below 1) the answer is topAddress.
[[nodiscard]] Address hitTest(const PaneGeometry& geometry, Address topAddress, int x, int y);

// The two cells a byte has in a row.
enum class ByteColumn { Hex, Character };

// The column a click at x edits in: the character column from its start on,
// the hex column left of it (the offset column included).
[[nodiscard]] ByteColumn columnAt(const PaneGeometry& geometry, int x);

struct PanePoint {
    int x = 0;
    int y = 0;

    friend bool operator==(const PanePoint&, const PanePoint&) = default;
};

// A point on address in column, the inverse of hitTest and columnAt: in the
// hex column the middle of the byte's even share of its word's cells (the
// word's closing space shared too), in the character column the middle of
// the byte's cell; vertically the middle of its row, counted from the row at
// topAddress, so an address before the top gives a point above the pane.
// 0 bytes per row counts as 1.
[[nodiscard]] PanePoint pointOf(const PaneGeometry& geometry, Address topAddress, Address address,
                                ByteColumn column);

// The client width computeMetrics gives bytesPerRow bytes per row in, with
// cells of cell.width: the offset column and bytesPerRow bytes rounded up to
// whole words. One pixel less holds one word fewer (and an even number of bytes).
[[nodiscard]] int clientWidthFor(const Rect& cell, const PaneLayout& layout, int bytesPerRow);

// The rows a client area clientHeight pixels tall shows, the last one
// possibly cut by the bottom edge. 0 without a measured cell.
[[nodiscard]] int rowsInView(int clientHeight, int cellHeight);

// The cell the caret is drawn on: in hex entry the digit of the byte at
// address that the next hex digit replaces (the high one, or the low one
// after a first digit), in character entry the byte's character cell. False
// when that cell is not among the rows rows from topAddress, or its column
// is hidden.
[[nodiscard]] bool caretCell(const PaneGeometry& geometry, Address topAddress, int rows, Address address,
                             EditState state, Rect& cell);

} // namespace tav
