/*
 * Turns one pane row into runs of text, each with a position and a colour slot, all indexing into
 * one shared string. Each of the three compose functions clears the row and then appends through a
 * RowWriter, so the order of the runs is also the order of their text. composeRow reads the bytes
 * and classes and moves the RowCursor on, so byte rows have to be composed from top to bottom; gap
 * and band rows touch no cursor. Widths are counted in cells and rounded up, so the last run
 * reaches the right edge.
 */
#include "pane/row_composer.h"

#include "settings/settings.h"

#include <algorithm>

namespace tav {

namespace {

constexpr char16_t HEX_DIGITS[] = u"0123456789ABCDEF";
constexpr int MAX_OFFSET_DIGITS = 16;

// Runs are written strictly one after another: begin notes where the text starts and end measures
// up to the text's current end, so a run must be closed before the next one begins. Positions are
// kept as indexes because appending can move the string's storage.
class RowWriter {
public:
    explicit RowWriter(ComposedRow& row) : row_(row) {}

    // Adds a run whose text the caller appends right after.
    void begin(std::int64_t x, int slot, RunKind kind, RegionClass shownClass) {
        RowRun run;
        run.x = static_cast<int>(x);
        run.slot = slot;
        run.kind = kind;
        run.shownClass = shownClass;
        run.textStart = static_cast<std::uint32_t>(row_.text.size());
        row_.runs.push_back(run);
    }
    void put(char16_t character) { row_.text.push_back(character); }
    void putSpaces(std::size_t count) { row_.text.append(count, u' '); }
    void end() {
        RowRun& run = row_.runs.back();
        run.textLength = static_cast<std::uint32_t>(row_.text.size()) - run.textStart;
    }

private:
    ComposedRow& row_;
};

// Address digits above the column's width are dropped: with offsetSize 2, address 0x12345 is
// written as 2345 and a space.
void addOffset(RowWriter& writer, Address rowAddress, int offsetSize) {
    writer.begin(0, OFFSET_SLOT, RunKind::Offset, RegionClass::Plain);
    const int digits = offsetSize * 2 > MAX_OFFSET_DIGITS ? MAX_OFFSET_DIGITS : offsetSize * 2;
    for (int digit = digits - 1; digit >= 0; --digit) {
        writer.put(HEX_DIGITS[(rowAddress >> (4 * digit)) & 0xF]);
    }
    writer.put(u' ');
    writer.end();
}

// Spaces from x up to end, one per cell, the last one possibly reaching past end.
void addFiller(RowWriter& writer, std::int64_t x, std::int64_t end, std::int64_t cellWidth, int slot,
               RunKind kind) {
    // A cell width of 0 would divide by zero below, and an empty span would add a run without
    // text.
    if (x >= end || cellWidth < 1) {
        return;
    }
    writer.begin(x, slot, kind, RegionClass::Plain);
    // Rounds up: 25 pixels of 10-pixel cells take 3 spaces, where rounding down would leave a
    // strip uncovered.
    writer.putSpaces(static_cast<std::size_t>((end - x + cellWidth - 1) / cellWidth));
    writer.end();
}

// The class of the byte at address, following the run carried in classRun:
// classify is asked only when the carried run is used up. A run of 0 is no
// answer: the byte is Plain and the next byte asks again.
[[nodiscard]] RegionClass nextClass(const BufferPane& buffer, Address address, ClassRun& classRun) {
    if (classRun.remaining != 0) {
        --classRun.remaining;
        return classRun.regionClass;
    }
    Size run = 0;
    RegionClass regionClass = buffer.view().classify(address, run);
    if (run == 0) {
        regionClass = RegionClass::Plain;
    } else {
        // The byte being answered uses up one of the run, so a run of 5 leaves 4 for the bytes
        // after it.
        classRun.remaining = run - 1;
    }
    classRun.regionClass = regionClass;
    return regionClass;
}

// Widens where the offset column would cut: 0x12345 with a minimum of 4 digits gives 12345. The
// digit limit is tested before the shift, which keeps the shift below 64 bits.
void putHex(RowWriter& writer, Address address, int minimumDigits) {
    int digits = minimumDigits;
    while (digits < MAX_OFFSET_DIGITS && (address >> (4 * digits)) != 0) {
        ++digits;
    }
    for (int digit = digits - 1; digit >= 0; --digit) {
        writer.put(HEX_DIGITS[(address >> (4 * digit)) & 0xF]);
    }
}

} // namespace

void composeGapRow(const PaneGeometry& geometry, Address start, Address last, bool blank, ComposedRow& row) {
    row.clear();
    RowWriter writer(row);
    const PaneLayout& layout = geometry.layout;
    const std::int64_t cellWidth = geometry.metrics.cellRect.width;
    if (layout.showOffset && !blank) {
        addOffset(writer, start, layout.offsetSize);
    }
    const std::int64_t x = blank ? 0 : geometry.metrics.hexColumnX;
    if (cellWidth < 1 || x >= geometry.clientWidth) {
        return;
    }
    // A blank row has no offset run, so its single run starts at 0 and covers that column as well.
    writer.begin(x, blank ? HEX_FILLER_SLOT : CHAR_FILLER_SLOT, RunKind::GapText, RegionClass::Plain);
    std::size_t written = 0;
    if (!blank) {
        const int digits = std::min(layout.offsetSize * 2, MAX_OFFSET_DIGITS);
        putHex(writer, start, digits);
        writer.put(u'-');
        putHex(writer, last, digits);
        for (const char16_t character : std::u16string_view(u" unmapped")) {
            writer.put(character);
        }
        // Counted from this run's start, because the offset's text may already stand before it.
        written = row.text.size() - row.runs.back().textStart;
    }
    const auto cells = static_cast<std::size_t>((geometry.clientWidth - x + cellWidth - 1) / cellWidth);
    // The run ends up exactly cells long. The text 00001000-00001FFF unmapped has 26 characters:
    // with room for 40 cells it gets 14 spaces, with room for 20 it is cut. Cutting the string's
    // end is possible because this run is the last one.
    if (written > cells) {
        row.text.resize(row.runs.back().textStart + cells);
    } else {
        writer.putSpaces(cells - written);
    }
    writer.end();
}

char16_t shownCharacter(Byte byte) {
    if (byte >= 0x20 && byte <= 0x7E) {
        return static_cast<char16_t>(byte);
    }
    return u'.';
}

void composeBandRow(const PaneGeometry& geometry, std::u16string_view text, ComposedRow& row) {
    row.clear();
    RowWriter writer(row);
    const std::int64_t cellWidth = geometry.metrics.cellRect.width;
    if (geometry.layout.showOffset && geometry.metrics.hexColumnX > 0) {
        // Spaces in the offset column's colours take the place of the address.
        addFiller(writer, 0, geometry.metrics.hexColumnX, cellWidth, OFFSET_SLOT, RunKind::Offset);
    }
    const std::int64_t x = geometry.metrics.hexColumnX;
    if (cellWidth < 1 || x >= geometry.clientWidth) {
        return;
    }
    // The same hex slot a differing byte gets, so the band matches the differences in the rows
    // around it.
    const ClassSlot slots = classSlotFor(static_cast<std::uint32_t>(RegionClass::Differs));
    writer.begin(x, slots.hexSlot, RunKind::GapText, RegionClass::Differs);
    const auto cells = static_cast<std::size_t>((geometry.clientWidth - x + cellWidth - 1) / cellWidth);
    const std::size_t written = std::min(text.size(), cells);
    for (std::size_t i = 0; i < written; ++i) {
        writer.put(text[i]);
    }
    writer.putSpaces(cells - written);
    writer.end();
}

void composeRow(const BufferPane& buffer, const PaintWindow& window, const PaneGeometry& geometry,
                RowCursor& cursor, ComposedRow& row, Size shownCells) {
    row.clear();
    RowWriter writer(row);
    const PaneLayout& layout = geometry.layout;
    const PaneMetrics& metrics = geometry.metrics;
    const std::int64_t cellWidth = metrics.cellRect.width;
    const Size bytesPerRow = geometry.bytesPerRow;
    // Held to at least 1, because the word size is a divisor in the loop.
    const Size wordSize = layout.wordSize > 1 ? static_cast<Size>(layout.wordSize) : 1;

    if (layout.showOffset) {
        addOffset(writer, cursor.address, layout.offsetSize);
    }

    // The two columns advance separately: each byte adds its hex cell and its character cell
    // together, so the runs alternate between the columns and are not sorted by x.
    std::int64_t x = metrics.hexColumnX;
    std::int64_t charX = metrics.charColumnX;
    for (Size i = 1; i <= bytesPerRow; ++i) {
        const Address address = cursor.address + (i - 1);
        const Size cell = cursor.firstCell + (i - 1);
        const bool shown = i - 1 < shownCells;
        const bool hasData = shown && window.ownHas(cell);
        const RegionClass regionClass =
            shown ? nextClass(buffer, address, cursor.classRun) : RegionClass::Plain;

        // A byte of any other class keeps its own colours even when the buffers differ. Own 41
        // against other 42 becomes Differs, while a cell without own data stays Plain. otherHas is
        // asked before other is read.
        RegionClass shownClass = regionClass;
        if (window.hasOther() && regionClass == RegionClass::Plain && hasData &&
            (!window.otherHas(cell) || window.other(cell) != window.own(cell))) {
            shownClass = RegionClass::Differs;
        }
        const ClassSlot slots = classSlotFor(static_cast<std::uint32_t>(shownClass));
        const Byte value = hasData ? window.own(cell) : Byte{0};

        // For 16 bytes, word size 1 takes 15 * 3 + 2 = 47 cells; word size 4 takes 32 cells of
        // digits and 3 word spaces, 35 in all.
        if (layout.showBytes) {
            const bool lastOfRow = i == bytesPerRow;
            const bool withSpace = wordSize == 1 && !lastOfRow;
            writer.begin(x, slots.hexSlot, RunKind::HexCell, shownClass);
            if (hasData) {
                writer.put(HEX_DIGITS[value >> 4]);
                writer.put(HEX_DIGITS[value & 0xF]);
            } else {
                writer.putSpaces(2);
            }
            if (withSpace) {
                writer.put(u' ');
            }
            writer.end();
            x += (withSpace ? 3 : 2) * cellWidth;
            // The space closing a word takes its last byte's colours, so a
            // coloured range shows as one band; after the row's last word
            // the hex filler takes over.
            if (!withSpace && i % wordSize == 0 && !lastOfRow) {
                writer.begin(x, slots.hexSlot, RunKind::WordSpace, shownClass);
                writer.put(u' ');
                writer.end();
                x += cellWidth;
            }
        }
        if (layout.showChars) {
            writer.begin(charX, slots.charSlot, RunKind::CharCell, shownClass);
            writer.put(hasData ? shownCharacter(value) : u' ');
            writer.end();
            charX += cellWidth;
        }
    }

    // With the hex cells switched off, x still stands at the start of the hex column, so this
    // filler covers all of it; the next one does the same for the characters.
    addFiller(writer, x, metrics.charColumnX, cellWidth, HEX_FILLER_SLOT, RunKind::HexFiller);
    addFiller(writer, charX, geometry.clientWidth, cellWidth, CHAR_FILLER_SLOT, RunKind::CharFiller);

    cursor.address += bytesPerRow;
    cursor.firstCell += bytesPerRow;
}

} // namespace tav
