#pragma once
// Draws a pane's rows with a painter: the rows come from composeRow, and
// each run of equal colours is filled with its slot's background and drawn
// as one glyph run, every glyph on its own cell, so the picture lines up
// with the hit test whatever the font's fractional advances are.

#include "core/buffer_pane.h"
#include "pane/facing_rows.h"
#include "pane/paint_window.h"
#include "pane/pane_metrics.h"
#include "pane/row_composer.h"
#include "settings/settings.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRawFont>
#include <QSize>

#include <array>
#include <vector>

class QPainter;

namespace tav {

// A colour reference (0x00BBGGRR) as a colour; the top byte is not looked at.
[[nodiscard]] QColor colorFromRef(ColorRef color);

// Ranges of equal length marked in a colour of their own (Find All's
// matches): their bytes without a colour of their own (plain ones) take it,
// while selected, patched, differing and bookmarked bytes keep theirs.
struct PaneMarks {
    // Where each range starts, ascending; null or empty for none.
    const std::vector<Address>* starts = nullptr;
    Size length = 0;
    QColor background;
};

struct PanePaintRequest {
    const BufferPane* buffer = nullptr;
    // The buffer compared with, or null when the difference view is off.
    const EditBuffer* other = nullptr;
    const ColorTable* colors = nullptr;
    PaneLayout layout;
    QFont font;
    QSize clientSize;
    // Drawn 36 pixels in from the bottom right corner while the buffer is empty.
    QPixmap emptyIcon;
    PaneMarks marks;
    // Aligned panes: the rows facing the other pane's from row facingTop
    // on, this pane being side; the bytes differ from facingOther's facing
    // ones. Null for the pane's own rows.
    const FacingRows* facing = nullptr;
    FacingSide side = FacingSide::Upper;
    Size facingTop = 0;
    const EditBuffer* facingOther = nullptr;
};

class PanePainter {
public:
    // The character cell of font: the advance of "0", rounded to whole
    // pixels, and the font's height.
    [[nodiscard]] Rect measureCell(const QFont& font);

    // Covers every pixel of the client area and returns the geometry the rows
    // were laid out with (what the hit test and the scroll arithmetic read).
    PaneGeometry paint(QPainter& painter, const PanePaintRequest& request);

private:
    // One stretch of a row in one colour slot, cell after cell.
    struct Segment {
        int x = 0;
        int slot = -1;
        std::u16string text;
    };

    void prepareFont(const QFont& font);
    void prepareColors(const ColorTable& colors, const PaneMarks& marks);
    // The marked byte runs of row_ (the row at address) take the mark's slot.
    void markRow(Address address, const PaneMarks& marks);
    void addRun(Segment& segment, const RowRun& run, std::u16string_view text, QPainter& painter, int y);
    void flush(Segment& segment, QPainter& painter, int y);
    void paintFacing(QPainter& painter, const PanePaintRequest& request, const PaneGeometry& geometry);

    QFont font_;
    bool fontReady_ = false;
    QRawFont rawFont_;
    std::array<quint32, 128> glyphOf_{};
    Rect cell_;
    qreal ascent_ = 0;
    // The settings' slots, then the marks'.
    static constexpr int MARK_SLOT = COLOR_SLOT_COUNT;
    std::array<QColor, COLOR_SLOT_COUNT + 1> backColors_;
    std::array<QColor, COLOR_SLOT_COUNT + 1> textColors_;

    PaintWindow window_;
    ComposedRow row_;
    Segment hexSegment_;
    Segment charSegment_;
    QList<quint32> glyphIndexes_;
    QList<QPointF> glyphPositions_;
    QGlyphRun glyphRun_;
};

} // namespace tav
