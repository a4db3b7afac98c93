/*
 * Draws a whole buffer as a column of pixel rows and turns a click or drag back into an address.
 * An address becomes a position on the map layout's line and the position a row by proportion;
 * ticks and the view's frame share that rule. restart begins the measuring, a timer repaints while
 * the measured count moves, and hiding the strip or switching mapping off stops both. The tick
 * rows are cached flags, rebuilt while painting when the change count, height or match list
 * differs. Nothing here watches the buffer, so sync has to follow its changes.
 */
#include "window/qt/map_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>

namespace tav {

namespace {

// How often a strip whose map is still measuring repaints.
constexpr int POLL_MILLISECONDS = 100;
// At most this many patches are ticked one by one; beyond, the newest.
constexpr std::size_t MOST_TICKED_PATCHES = 200000;

QColor mixed(const QColor& from, const QColor& to, double share) {
    share = std::clamp(share, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

} // namespace

QColor MapStrip::colourOf(BlockMeasure measure) {
    switch (measure.kind) {
    case BlockKind::Unknown:
        return QColor(0x80, 0x80, 0x80);
    case BlockKind::NoData:
        return QColor(0x40, 0x40, 0x40);
    case BlockKind::Zero:
        return QColor(0x00, 0x00, 0x00);
    case BlockKind::Text:
        return QColor(0x3E, 0x7C, 0xE0);
    case BlockKind::Random:
        // Runs from entropy 7.2 to 8.0: 7.6 gives a share of 0.5, halfway between the two reds.
        // Values outside that range take an end colour, because mixed clamps the share.
        return mixed(QColor(0xE0, 0x30, 0x20), QColor(0xFF, 0x90, 0x80), (measure.entropy - 7.2) / 0.8);
    case BlockKind::Plain:
        break;
    }
    // Violet through teal to yellow as the entropy rises to the random ones'.
    static const std::array<QColor, 3> stops{QColor(0x3B, 0x1E, 0x5E), QColor(0x1F, 0x9E, 0x89),
                                             QColor(0xE8, 0xE4, 0x3A)};
    // The share runs from 0 to 2, and the half it falls in picks the pair of stops. Entropy 1.8
    // gives 0.5, halfway from violet to teal; 5.4 gives 1.5, halfway from teal to yellow.
    const double share = std::clamp(measure.entropy / 7.2, 0.0, 1.0) * 2.0;
    return share < 1.0 ? mixed(stops[0], stops[1], share) : mixed(stops[1], stops[2], share - 1.0);
}

// Keeps a reference to the buffer, which must outlive the strip. Nothing is measured yet: mapping
// starts off, and restart is what starts the map and the timer.
MapStrip::MapStrip(const BufferPane& buffer, QWidget* parent)
    : QWidget(parent), buffer_(buffer), map_(buffer), poll_(new QTimer(this)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("The whole buffer: click or drag to go there"));
    poll_->setInterval(POLL_MILLISECONDS);
    connect(poll_, &QTimer::timeout, this, &MapStrip::pollProgress);
}

MapStrip::~MapStrip() {
    map_.stop();
}

void MapStrip::setMapping(bool on) {
    mapping_ = on;
    // A hidden strip only notes the wish here; showEvent starts the measuring once it can be seen.
    if (on && isVisible()) {
        restart();
    } else if (!on) {
        map_.stop();
        poll_->stop();
    }
}

void MapStrip::restart() {
    changesSeen_ = buffer_.changeCount();
    map_.start();
    // No real count equals this value, so pollProgress can't stop the timer before a paint has
    // noted a true count.
    measuredPainted_ = ~std::uint64_t{0};
    poll_->start();
    update();
}

void MapStrip::sync() {
    if (!mapping_ || !isVisible()) {
        return;
    }
    std::vector<ChangedRange> ranges;
    // A stopped map, or changes the buffer can't give as ranges, call for a full restart;
    // otherwise only the touched ranges are measured again.
    if (!map_.running() || !buffer_.changesSince(changesSeen_, ranges)) {
        restart();
        return;
    }
    // Moved on only after changesSince has compared against the old count; set earlier, it would
    // hide the edits just made.
    changesSeen_ = buffer_.changeCount();
    if (!ranges.empty()) {
        for (const ChangedRange& range : ranges) {
            map_.touch(range.address, range.length);
        }
        // The timer may have stopped when the map was last complete, and the touched blocks need
        // it to get repainted.
        poll_->start();
    }
    update();
}

// paintEvent sets measuredPainted_, so the timer outlives the measuring until the last count is on
// screen. If the map completes at 100 blocks with 90 painted, this tick asks for a repaint and a
// later one, finding 100 painted, stops the timer.
void MapStrip::pollProgress() {
    if (map_.measuredCount() != measuredPainted_) {
        update();
    }
    if (map_.complete() && map_.measuredCount() == measuredPainted_) {
        poll_->stop();
    }
}

void MapStrip::setView(Address top, Size length) {
    if (top != viewTop_ || length != viewLength_) {
        viewTop_ = top;
        viewLength_ = length;
        update();
    }
}

void MapStrip::setBookmarks(std::vector<Tick> bookmarks) {
    bookmarks_ = std::move(bookmarks);
    update();
}

// Only the pointer is kept, so the list must live until another call replaces it. A list refilled
// in place needs a new run, or the call returns early and the old ticks stay.
void MapStrip::setMatches(const std::vector<Address>* starts, std::uint64_t run, const QColor& colour) {
    if (starts == matches_ && run == matchesRun_ && colour == matchColour_) {
        return;
    }
    matches_ = starts;
    matchesRun_ = run;
    matchColour_ = colour;
    // No widget has this height, so updateMatchRows rebuilds the rows even when the run is the
    // same.
    matchRowsHeight_ = -1;
    update();
}

void MapStrip::hideEvent(QHideEvent* event) {
    // A hidden map costs nothing.
    map_.stop();
    poll_->stop();
    QWidget::hideEvent(event);
}

void MapStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starts afresh because sync ignores a hidden strip, so edits made meanwhile were not passed
    // to the map.
    if (mapping_) {
        restart();
    }
}

Address MapStrip::addressAtY(int y) const {
    const Size length = map_.layout().length();
    if (height() <= 0 || length == 0) {
        return buffer_.baseAddress;
    }
    // A drag can leave the strip while the button is held; the clamp then keeps to the first or
    // last row. With 256 rows over 4096 bytes, row 0 gives position 8 and row 255 gives 4088.
    const auto row = static_cast<Size>(std::clamp(y, 0, height() - 1));
    // The middle of the row's share of the line.
    const long double share = (static_cast<long double>(row) + 0.5L) / static_cast<long double>(height());
    return map_.layout().addressAt(static_cast<Size>(share * static_cast<long double>(length)));
}

int MapStrip::yOfAddress(Address address) const {
    const Size length = map_.layout().length();
    if (length == 0) {
        return 0;
    }
    return rowOfPosition(map_.layout().positionOf(address), length);
}

// The length must not be zero; callers check. With 256 rows over 4096 bytes, position 40 falls at
// 2.5, so in row 2. A position equal to the length gives height(), one past the last row, which is
// why users of the result clamp it.
int MapStrip::rowOfPosition(Size position, Size length) const {
    const long double share = static_cast<long double>(position) / static_cast<long double>(length);
    return static_cast<int>(share * static_cast<long double>(height()));
}

Size MapStrip::firstPositionOfRow(int row, Size length) const {
    // By halves, with the very rule yOfAddress places a byte by, so that a
    // byte's tick stands on the row its address is drawn at.
    Size low = 0;
    Size high = length;
    // Rows never fall as positions rise, so halving finds the boundary. For row 1 of 4 rows over
    // 10 bytes, the middles 5, 2, 4 and 3 lie in rows 2, 0, 1 and 1, and the answer is 3.
    while (low < high) {
        const Size middle = low + (high - low) / 2;
        if (rowOfPosition(middle, length) < row) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void MapStrip::updatePatchRows() {
    const std::uint64_t changes = buffer_.changeCount();
    if (changes == patchRowsFor_ && patchRowsHeight_ == height()) {
        return;
    }
    patchRowsFor_ = changes;
    patchRowsHeight_ = height();
    patchRows_.assign(static_cast<std::size_t>(std::max(height(), 0)), false);
    if (buffer_.layoutMoved()) {
        updateMovedPatchRows();
        return;
    }
    const PatchList& patches = buffer_.patches();
    const std::size_t count = patches.count();
    for (std::size_t i = count > MOST_TICKED_PATCHES ? count - MOST_TICKED_PATCHES : 0; i < count; ++i) {
        const Patch& patch = patches[i];
        // The clamps need a height of at least 1, which paintEvent has checked before it calls
        // this.
        const int first = std::clamp(yOfAddress(patch.address), 0, height() - 1);
        // The last byte is at address + length - 1; a patch of length zero ticks the row of its
        // own address instead.
        const int last = std::clamp(yOfAddress(patch.address + (patch.length == 0 ? 0 : patch.length - 1)),
                                    first, height() - 1);
        for (int y = first; y <= last; ++y) {
            patchRows_[static_cast<std::size_t>(y)] = true;
        }
    }
}

void MapStrip::updateMovedPatchRows() {
    // The patches lie in the layers beneath the layout, at addresses no
    // row stands for; what shows in a row's bytes is found in the layout,
    // one short look per row whatever the count of edits.
    const Size length = map_.layout().length();
    if (length == 0) {
        return;
    }
    Size first = 0;
    for (int row = 0; row < height(); ++row) {
        const Size end = firstPositionOfRow(row + 1, length);
        // With fewer bytes than rows some rows hold no position and stay unticked. For 4 bytes on
        // 8 rows, row 0 holds byte 0, row 1 nothing and row 2 byte 1.
        if (end > first) {
            bool patched = false;
            buffer_.forEachShownPatch(map_.layout().addressAt(first), end - first,
                                      [&patched](Size, const Patch&, Size, Size) {
                                          patched = true;
                                          return false;
                                      });
            patchRows_[static_cast<std::size_t>(row)] = patched;
            first = end;
        }
    }
}

void MapStrip::updateMatchRows() {
    // Placed by the map's layout, which a new source or new mappings change.
    if (matchRowsRun_ == matchesRun_ && matchRowsChanges_ == buffer_.changeCount() &&
        matchRowsHeight_ == height()) {
        return;
    }
    matchRowsRun_ = matchesRun_;
    matchRowsChanges_ = buffer_.changeCount();
    matchRowsHeight_ = height();
    matchRows_.assign(static_cast<std::size_t>(std::max(height(), 0)), false);
    // The flags are already sized and cleared here, so paintEvent can index them even without a
    // list.
    if (matches_ == nullptr || height() <= 0) {
        return;
    }
    for (const Address match : *matches_) {
        matchRows_[static_cast<std::size_t>(std::clamp(yOfAddress(match), 0, height() - 1))] = true;
    }
}

void MapStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int h = height();
    const int w = width();
    // Read before the blocks are drawn: one that finishes during the paint then raises the count
    // above this, and the next poll repaints. Read afterwards, it could be missed.
    measuredPainted_ = map_.measuredCount();
    const std::size_t blocks = map_.blockCount();
    if (!map_.running() || blocks == 0 || h <= 0) {
        painter.fillRect(rect(), colourOf({}));
        return;
    }
    // Each row shows the blocks its share of the line covers: the kind most
    // of them are, at their mean entropy.
    for (int y = 0; y < h; ++y) {
        // 1000 blocks on 250 rows give row 1 the blocks 4 to 7. With 10 blocks on 40 rows, rows 0
        // to 3 all show block 0, as the max below gives each row at least one.
        const auto first = static_cast<std::size_t>(static_cast<long double>(y) * blocks / h);
        const auto end =
            std::max(first + 1, static_cast<std::size_t>(static_cast<long double>(y + 1) * blocks / h));
        // One slot for each of the six kinds, indexed by the kind's value; a new BlockKind needs
        // both arrays enlarged.
        std::array<std::size_t, 6> kinds{};
        std::array<double, 6> entropy{};
        for (std::size_t index = first; index < end && index < blocks; ++index) {
            const BlockMeasure measure = map_.block(index);
            const auto kind = static_cast<std::size_t>(measure.kind);
            ++kinds[kind];
            entropy[kind] += measure.entropy;
        }
        // The Unknown ones count only where nothing else is known yet.
        std::size_t best = 0;
        // With 5 Unknown blocks, 1 of one kind and 2 of a later kind, the 1 displaces Unknown and
        // the 2 then beats the 1. Equal counts keep the earlier kind.
        for (std::size_t kind = 1; kind < kinds.size(); ++kind) {
            if (kinds[kind] > kinds[best] || (best == 0 && kinds[kind] > 0)) {
                best = kind;
            }
        }
        // The mean covers the winning kind's blocks only, so the others don't shift its colour.
        const BlockMeasure shown{
            static_cast<BlockKind>(best),
            kinds[best] == 0 ? 0.0f : static_cast<float>(entropy[best] / static_cast<double>(kinds[best]))};
        painter.fillRect(0, y, w, 1, colourOf(shown));
    }
    // Patches at the left edge, bookmarks at the right.
    updatePatchRows();
    const QColor patchColour(0xFF, 0xD8, 0x00);
    for (int y = 0; y < h; ++y) {
        if (patchRows_[static_cast<std::size_t>(y)]) {
            painter.fillRect(0, y, 4, 1, patchColour);
        }
    }
    // Must precede the loop, as it sizes the flags to the current height; updatePatchRows does the
    // same for the patches.
    updateMatchRows();
    for (int y = 0; y < h; ++y) {
        if (matchRows_[static_cast<std::size_t>(y)]) {
            painter.fillRect(MATCH_TICK_LEFT, y, MATCH_TICK_WIDTH, 1, matchColour_);
        }
    }
    for (const Tick& tick : bookmarks_) {
        const int y = std::clamp(yOfAddress(tick.address), 0, h - 2);
        painter.fillRect(w - 6, y, 6, 2, tick.colour);
    }
    // The view's frame: at least three rows high, so it shows on a huge file.
    if (viewLength_ > 0) {
        int top = yOfAddress(viewTop_);
        int bottom = yOfAddress(viewTop_ + viewLength_);
        if (bottom - top < 3) {
            bottom = top + 3;
        }
        top = std::clamp(top, 0, h - 3);
        bottom = std::clamp(bottom, top + 3, h);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(1, top + 1, w - 2, bottom - top - 2));
        // Drawn second because the two-pixel pen above also covers the outermost pixels, which the
        // white line takes back.
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(QRect(0, top, w - 1, bottom - top - 1));
    }
}

// Only asks for the move; the frame follows when setView is called with the pane's new range.
void MapStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && map_.layout().length() > 0) {
        emit moveRequested(addressAtY(event->position().toPoint().y()));
    }
}

void MapStrip::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no single button, so the held ones are tested.
    if ((event->buttons() & Qt::LeftButton) != 0 && map_.layout().length() > 0) {
        emit moveRequested(addressAtY(event->position().toPoint().y()));
    }
}

} // namespace tav
