/*
 * Paints the rows of a byte pane that are in view. Painting first brings the cached font and
 * colour data up to date, then steps down the client area one cell height at a time, composing
 * each row into one reused buffer. Marks go on between composing and drawing, by changing the
 * colour slots of the row's runs. The runs are then gathered into two segments, one for the
 * character column and one for all else, and a segment is drawn when the colour or the x position
 * breaks it and at the end of the row.
 */
#include "pane/qt/pane_painter.h"

#include "pane/pane_rows.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

// The icon stands this far in from the right and the bottom edge.
constexpr int EMPTY_ICON_INSET = 36;
// With the inset of 36 this leaves a margin of 4 pixels to the right and below.
constexpr int EMPTY_ICON_SIZE = 32;

// Chooses the segment a run joins. Interleaved runs of the two columns would otherwise break each
// other's stretch.
[[nodiscard]] bool isCharacterColumn(RunKind kind) {
    return kind == RunKind::CharCell || kind == RunKind::CharFiller;
}

} // namespace

QColor colorFromRef(ColorRef color) {
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Shares the font cache with painting, so measuring a different font makes the next paint prepare
// its own again.
Rect PanePainter::measureCell(const QFont& font) {
    prepareFont(font);
    return cell_;
}

void PanePainter::prepareFont(const QFont& font) {
    // The flag is needed because the first font asked for may equal the default-constructed font_.
    if (fontReady_ && font == font_) {
        return;
    }
    font_ = font;
    fontReady_ = true;
    const QFontMetricsF metrics(font);
    // At least one pixel each way: the paint loops step y by the cell height and would never end
    // with zero.
    cell_ =
        Rect{0, 0, std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(QLatin1Char('0'))))),
             std::max(1, static_cast<int>(std::ceil(metrics.height())))};
    ascent_ = metrics.ascent();
    rawFont_ = QRawFont::fromFont(font);
    // Zero stands for no glyph in flush, so indexes of the previous font must not survive when the
    // new raw font is invalid.
    glyphOf_.fill(0);
    if (rawFont_.isValid()) {
        QString printable;
        for (char16_t character = 0x20; character < 0x7F; ++character) {
            printable.append(QChar(character));
        }
        const QList<quint32> glyphs = rawFont_.glyphIndexesForString(printable);
        // Glyph i belongs to character 0x20 + i, so 'A' (0x41) is at i = 33.
        for (qsizetype i = 0; i < glyphs.size() && i < printable.size(); ++i) {
            glyphOf_[0x20 + static_cast<std::size_t>(i)] = glyphs[i];
        }
        glyphRun_.setRawFont(rawFont_);
    }
}

void PanePainter::prepareColors(const ColorTable& colors, const PaneMarks& marks) {
    for (int slot = 0; slot < COLOR_SLOT_COUNT; ++slot) {
        backColors_[static_cast<std::size_t>(slot)] =
            colorFromRef(colors.backColors[static_cast<std::size_t>(slot)]);
        textColors_[static_cast<std::size_t>(slot)] =
            colorFromRef(colors.textColors[static_cast<std::size_t>(slot)]);
    }
    // Marked bytes are written as plain hex digits are.
    backColors_[MARK_SLOT] = marks.background;
    // Reads a slot the loop above has just filled, so it has to come after it.
    textColors_[MARK_SLOT] = textColors_[static_cast<std::size_t>(classSlotFor(0).hexSlot)];
}

// Finds each byte's address by counting cells, hex and character cells separately, which relies on
// one run per byte in each column.
void PanePainter::markRow(Address address, const PaneMarks& marks) {
    const std::vector<Address>& starts = *marks.starts;
    // Whether a range covers at: the last one starting at or before it
    // reaches past it.
    const auto marked = [&](Address at) {
        // With starts 0x10 and 0x40 and length 4, 0x13 is 3 past 0x10 and marked, 0x14 is 4 past
        // and not. As the lengths are equal, the last start also reaches furthest, so overlapping
        // ranges need no further search.
        const auto after = std::upper_bound(starts.begin(), starts.end(), at);
        return after != starts.begin() && at - *(after - 1) < marks.length;
    };
    Size hexByte = 0;
    Size charByte = 0;
    for (RowRun& run : row_.runs) {
        // Bytes with a colour of their own keep it but are still counted, or the addresses of the
        // plain bytes after them would be too low.
        if (run.shownClass != RegionClass::Plain) {
            if (run.kind == RunKind::HexCell) {
                ++hexByte;
            } else if (run.kind == RunKind::CharCell) {
                ++charByte;
            }
            continue;
        }
        switch (run.kind) {
        case RunKind::HexCell:
            run.slot = marked(address + hexByte++) ? MARK_SLOT : run.slot;
            break;
        // hexByte already points past that byte, hence the minus one; the zero check keeps a
        // leading space from testing an address before the row.
        case RunKind::WordSpace:
            // The space closing a word goes with the word's last byte.
            run.slot = hexByte > 0 && marked(address + hexByte - 1) ? MARK_SLOT : run.slot;
            break;
        case RunKind::CharCell:
            run.slot = marked(address + charByte++) ? MARK_SLOT : run.slot;
            break;
        default:
            break;
        }
    }
}

// Draws the segment and leaves it empty, with slot -1, ready for the next stretch. On an empty
// segment it draws nothing.
void PanePainter::flush(Segment& segment, QPainter& painter, int y) {
    if (segment.slot < 0 || segment.text.empty()) {
        segment.slot = -1;
        segment.text.clear();
        return;
    }
    const auto slot = static_cast<std::size_t>(segment.slot);
    const int cells = static_cast<int>(segment.text.size());
    // The background goes first, over the full width of the cells, so spaces need no glyph later.
    painter.fillRect(QRect(segment.x, y, cells * cell_.width, cell_.height), backColors_[slot]);

    glyphIndexes_.clear();
    glyphPositions_.clear();
    bool everyGlyphKnown = rawFont_.isValid();
    for (int i = 0; i < cells && everyGlyphKnown; ++i) {
        const char16_t character = segment.text[static_cast<std::size_t>(i)];
        if (character == u' ') {
            continue;
        }
        // Characters from 128 up are outside the table and count as unknown. One unknown glyph
        // sends the whole segment to the slower path below.
        const quint32 glyph = character < glyphOf_.size() ? glyphOf_[character] : 0;
        everyGlyphKnown = glyph != 0;
        glyphIndexes_.append(glyph);
        // Glyph positions are baselines, so the ascent is added to the row's top edge.
        glyphPositions_.append(QPointF(segment.x + i * cell_.width, y + ascent_));
    }
    painter.setPen(textColors_[slot]);
    if (everyGlyphKnown) {
        if (!glyphIndexes_.isEmpty()) {
            glyphRun_.setGlyphIndexes(glyphIndexes_);
            glyphRun_.setPositions(glyphPositions_);
            // The positions are already in the painter's coordinates, so the origin adds nothing.
            painter.drawGlyphRun(QPointF(0, 0), glyphRun_);
        }
    } else {
        // A font without the glyphs (or none at all): let the painter find
        // them, cell by cell.
        painter.setFont(font_);
        for (int i = 0; i < cells; ++i) {
            const QChar character(segment.text[static_cast<std::size_t>(i)]);
            if (character != QLatin1Char(' ')) {
                painter.drawText(QPointF(segment.x + i * cell_.width, y + ascent_), QString(character));
            }
        }
    }
    segment.slot = -1;
    segment.text.clear();
}

void PanePainter::addRun(Segment& segment, const RowRun& run, std::u16string_view text, QPainter& painter,
                         int y) {
    // A segment at x 10 with two cells 8 wide ends at 26; only a run of the same slot starting at
    // 26 joins it.
    const bool continues =
        segment.slot == run.slot && segment.x + static_cast<int>(segment.text.size()) * cell_.width == run.x;
    if (!continues) {
        flush(segment, painter, y);
        segment.x = run.x;
        segment.slot = run.slot;
    }
    segment.text.append(text);
}

// Draws rows by their index in the facing layout. A row is past the end, a band of text, or bytes
// of this pane.
void PanePainter::paintFacing(QPainter& painter, const PanePaintRequest& request,
                              const PaneGeometry& geometry) {
    const BufferPane& buffer = *request.buffer;
    const EditBuffer& other = *request.facingOther;
    const Size perRow = std::max<Size>(geometry.bytesPerRow, 1);
    Size index = request.facingTop;
    for (int y = 0; y < request.clientSize.height(); y += cell_.height, ++index) {
        const FacingRow shown = request.facing->row(request.side, index, perRow);
        if (shown.past) {
            composeGapRow(geometry, 0, 0, true, row_);
        } else if (shown.band) {
            composeBandRow(geometry, QString::fromStdString(shown.text).toStdU16String(), row_);
        } else {
            // Filled anew for each row, since the two offsets come from the facing row and need
            // not keep a constant distance.
            window_.fillFacing(buffer, buffer.baseAddress + shown.offset, shown.count, other,
                               other.baseAddress + shown.otherOffset, shown.otherCount);
            RowCursor cursor{buffer.baseAddress + shown.offset, 0, {}};
            composeRow(buffer, window_, geometry, cursor, row_, shown.count);
            if (request.marks.starts != nullptr && !request.marks.starts->empty() &&
                request.marks.length > 0) {
                markRow(buffer.baseAddress + shown.offset, request.marks);
            }
        }
        for (const RowRun& run : row_.runs) {
            Segment& segment = isCharacterColumn(run.kind) ? charSegment_ : hexSegment_;
            addRun(segment, run, row_.textOf(run), painter, y);
        }
        // A segment holds no y, so nothing may be left in it when y moves on.
        flush(hexSegment_, painter, y);
        flush(charSegment_, painter, y);
    }
}

PaneGeometry PanePainter::paint(QPainter& painter, const PanePaintRequest& request) {
    // Must come before the geometry is computed, which needs the cell size set here.
    prepareFont(request.font);
    prepareColors(*request.colors, request.marks);
    const bool marking =
        request.marks.starts != nullptr && !request.marks.starts->empty() && request.marks.length > 0;
    const int width = request.clientSize.width();
    const int height = request.clientSize.height();
    const PaneGeometry geometry = computeMetrics(cell_, width, request.layout);
    const int rows = rowsInView(height, cell_.height);
    const BufferPane& buffer = *request.buffer;
    if (request.facing != nullptr && request.facingOther != nullptr) {
        paintFacing(painter, request, geometry);
        return geometry;
    }
    window_.fill(buffer, request.other, buffer.view().topAddress,
                 paintWindowCells(rows, geometry.bytesPerRow));

    RowCursor cursor{buffer.view().topAddress, 0, {}};
    bool pastHighestGap = false;
    int rowIndex = 0;
    // Runs on until the height is covered, so the last row may be cut off at the bottom.
    for (int y = 0; y < height; y += cell_.height, ++rowIndex) {
        const PaneRow shown = paneRowAt(buffer, cursor.address);
        if (pastHighestGap || shown.gap) {
            // Gets the flag as it was before this row, so the gap reaching the top address is
            // drawn as a gap and only the rows below it as past the end.
            composeGapRow(geometry, shown.address, shown.gapLast, pastHighestGap, row_);
            // The rows below a gap start at the next mapping; nothing lies
            // above the gap that reaches the top of the address space.
            pastHighestGap = pastHighestGap || shown.gapLast == ~Address{0};
            // After a gap ending at 0xFFF the next row starts at 0x1000. Past the top address the
            // sum would wrap to 0, so the cursor stays.
            if (!pastHighestGap) {
                cursor = RowCursor{shown.gapLast + 1, 0, {}};
                // Only the rows still to come are fetched: with 20 rows and the gap at index 4,
                // that is 15.
                window_.fill(buffer, request.other, cursor.address,
                             paintWindowCells(rows - rowIndex - 1, geometry.bytesPerRow));
            }
        } else {
            // Kept because composing takes the cursor on to the next row, while the marks need
            // this row's start.
            const Address rowAddress = cursor.address;
            composeRow(buffer, window_, geometry, cursor, row_);
            if (marking) {
                markRow(rowAddress, request.marks);
            }
        }
        for (const RowRun& run : row_.runs) {
            Segment& segment = isCharacterColumn(run.kind) ? charSegment_ : hexSegment_;
            addRun(segment, run, row_.textOf(run), painter, y);
        }
        flush(hexSegment_, painter, y);
        flush(charSegment_, painter, y);
    }
    // Drawn last, or the row backgrounds would cover it.
    if (buffer.size == 0 && !request.emptyIcon.isNull()) {
        painter.drawPixmap(
            QRect(width - EMPTY_ICON_INSET, height - EMPTY_ICON_INSET, EMPTY_ICON_SIZE, EMPTY_ICON_SIZE),
            request.emptyIcon);
    }
    return geometry;
}

} // namespace tav
