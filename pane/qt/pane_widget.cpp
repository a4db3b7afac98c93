#include "pane/qt/pane_widget.h"

#include "core/buffer_pane.h"
#include "pane/pane_rows.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTapAndHoldGesture>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace tav {

namespace {

// One notch of a mouse wheel.
constexpr int WHEEL_NOTCH = 120;

[[nodiscard]] bool isTypingModifier(Qt::KeyboardModifiers modifiers) {
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

// The frame that marks the pane commands act on, in pixels.
constexpr int ACTIVE_FRAME_WIDTH = 2;

// The caret move of a cursor key, or none for any other key. Home and End
// with Ctrl go to the data's ends; the arrows and the page keys take no Ctrl.
[[nodiscard]] std::optional<CaretMove> caretMoveOf(int key, bool control) {
    if (key == Qt::Key_Home) {
        return control ? CaretMove::DataStart : CaretMove::RowStart;
    }
    if (key == Qt::Key_End) {
        return control ? CaretMove::DataEnd : CaretMove::RowEnd;
    }
    static constexpr std::array<std::pair<int, CaretMove>, 6> plainMoves{{
        {Qt::Key_Left, CaretMove::Left},
        {Qt::Key_Right, CaretMove::Right},
        {Qt::Key_Up, CaretMove::Up},
        {Qt::Key_Down, CaretMove::Down},
        {Qt::Key_PageUp, CaretMove::PageUp},
        {Qt::Key_PageDown, CaretMove::PageDown},
    }};
    for (const auto& [plainKey, move] : plainMoves) {
        if (plainKey == key) {
            return control ? std::nullopt : std::optional(move);
        }
    }
    return std::nullopt;
}

[[nodiscard]] bool isCursorKey(int key) {
    return caretMoveOf(key, false).has_value();
}

[[nodiscard]] std::string firstLocalFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return {};
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile().toStdString();
        }
    }
    return {};
}

} // namespace

PaneWidget::PaneWidget(PaneContext context, BufferPane& pane, PaneWidgetHost& host, PaneLook look,
                       QWidget* parent)
    : QWidget(parent), context_(context), pane_(pane), host_(host), look_(std::move(look)),
      scrollBar_(new QScrollBar(Qt::Vertical, this)) {
    // A click must not move the focus by itself: a right click leaves it
    // where it is, and a left press asks for it through the input logic.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    grabGesture(Qt::TapAndHoldGesture);
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    scrollBar_->setRange(0, 0);
    scrollBar_->installEventFilter(this);
    connect(scrollBar_, &QScrollBar::actionTriggered, this, &PaneWidget::scrollBarAction);
    connect(scrollBar_, &QScrollBar::sliderReleased, this,
            [this] { scrollBarAction(QAbstractSlider::SliderNoAction); });
    pane_.paneView = this;
}

PaneWidget::~PaneWidget() {
    if (pane_.paneView == this) {
        pane_.paneView = nullptr;
    }
}

QSize PaneWidget::clientSize() const {
    const int barWidth = scrollBar_->isVisible() || !isVisible() ? scrollBar_->sizeHint().width() : 0;
    return QSize(std::max(0, width() - barWidth), height());
}

QPoint PaneWidget::rowsOrigin() const {
    return QPoint(ACTIVE_FRAME_WIDTH, ACTIVE_FRAME_WIDTH);
}

QSize PaneWidget::rowsSize() const {
    const QSize client = clientSize();
    return QSize(std::max(0, client.width() - 2 * ACTIVE_FRAME_WIDTH),
                 std::max(0, client.height() - 2 * ACTIVE_FRAME_WIDTH));
}

const QFont& PaneWidget::currentFont() const {
    return context_.settings.zoomIn != 0 ? look_.zoomFont : look_.normalFont;
}

Size PaneWidget::rowStep() const {
    return geometry_.bytesPerRow;
}

Size PaneWidget::wholeRowsInView() const {
    const int cellHeight = std::max(rowHeight(), 1);
    return static_cast<Size>(std::max(rowsSize().height() / cellHeight, 1));
}

bool PaneWidget::isActive() const {
    return host_.isActivePane(pane_);
}

std::optional<Address> PaneWidget::rowTopFor(Address address) const {
    const FacingRows* rows = facing();
    if (rows == nullptr) {
        return pane_.view().topAddress;
    }
    const Size perRow = std::max<Size>(geometry_.bytesPerRow, 1);
    const Size offset = address - pane_.baseAddress;
    const Size row = rows->rowOf(context_.side, offset, perRow);
    if (row < context_.shared.facingTop) {
        return std::nullopt;
    }
    const Size index = row - context_.shared.facingTop;
    const FacingRow shown = rows->row(context_.side, row, perRow);
    // Unsigned arithmetic wraps: the difference from this top is what counts.
    return pane_.baseAddress + shown.offset - index * perRow;
}

std::optional<Address> PaneWidget::facingHit(int x, int y) const {
    const FacingRows* rows = facing();
    const int cellHeight = std::max(geometry_.metrics.cellRect.height, 1);
    const Size index = static_cast<Size>(std::max(y, 0) / cellHeight);
    const FacingRow shown =
        rows->row(context_.side, context_.shared.facingTop + index, std::max<Size>(geometry_.bytesPerRow, 1));
    if (shown.past || shown.band) {
        return std::nullopt;
    }
    const Address first = pane_.baseAddress + shown.offset;
    const Address hit =
        hitTestRows(geometry_, pane_, first, x, std::max(y, 0) - static_cast<int>(index) * cellHeight);
    return std::clamp(hit, first, first + shown.count - 1);
}

void PaneWidget::setFacingTop(std::int64_t row) {
    const Size count = facing()->rowCount(std::max<Size>(geometry_.bytesPerRow, 1));
    const auto highest = static_cast<std::int64_t>(count > 0 ? count - 1 : 0);
    context_.shared.facingTop = static_cast<Size>(std::clamp<std::int64_t>(row, 0, highest));
    update();
    host_.paneScrolled(pane_);
}

QPoint PaneWidget::pointOf(Address address, bool inHexColumn) const {
    const std::optional<Address> top = rowTopFor(address);
    if (!top) {
        return rowsOrigin() + QPoint(0, -geometry_.metrics.cellRect.height);
    }
    const PanePoint point =
        tav::pointOf(geometry_, *top, address, inHexColumn ? ByteColumn::Hex : ByteColumn::Character);
    return rowsOrigin() + QPoint(point.x, point.y);
}

int PaneWidget::clientWidthFor(int bytesPerRow) const {
    return tav::clientWidthFor(painter_.measureCell(currentFont()), paneLayoutFrom(context_.settings),
                               bytesPerRow) +
           2 * ACTIVE_FRAME_WIDTH;
}

int PaneWidget::rowHeight() const {
    return painter_.measureCell(currentFont()).height;
}

void PaneWidget::setScrollRange(std::uint64_t maximum) {
    scale_ = ScrollScale(maximum);
    if (!barShowsFacing_) {
        scrollBar_->setRange(0, scale_.barMaximum());
    }
}

void PaneWidget::setScrollPosition(std::uint64_t position) {
    if (barShowsFacing_) {
        return;
    }
    placedBarValue_ = scale_.toBar(position);
    scrollBar_->setValue(placedBarValue_);
}

void PaneWidget::repaint() {
    update();
}

void PaneWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The frame round the rows marks the pane commands act on; the other
    // pane's frame is the plain base colour.
    const QSize whole = clientSize();
    painter.fillRect(QRect(QPoint(0, 0), whole),
                     palette().color(isActive() ? QPalette::Highlight : QPalette::Base));
    const QSize client = rowsSize();
    painter.translate(rowsOrigin());
    painter.setClipRect(QRect(QPoint(0, 0), client));
    PanePaintRequest request;
    request.buffer = &pane_;
    request.other = context_.settings.showDiffs != 0 ? &context_.otherPane : nullptr;
    request.colors =
        context_.shared.schemeColors != nullptr ? context_.shared.schemeColors : &context_.settings;
    request.layout = paneLayoutFrom(context_.settings);
    request.layout.chosenBytesPerRow = context_.shared.chosenBytesPerRow;
    request.font = currentFont();
    request.clientSize = client;
    request.emptyIcon = look_.emptyIcon;
    request.marks = marks_;
    request.facing = facing();
    request.side = context_.side;
    request.facingTop = context_.shared.facingTop;
    request.facingOther = &context_.otherPane;
    geometry_ = painter_.paint(painter, request);
    context_.shared.bytesPerRow = static_cast<int>(std::max<Size>(geometry_.bytesPerRow, 1));
    if (request.facing != nullptr && geometry_.bytesPerRow != context_.shared.facingBytesPerRow) {
        // The rows have another width now: the row that holds both tops
        // (the lower of the two, so a band at the top stays there) is the top.
        const Size perRow = std::max<Size>(geometry_.bytesPerRow, 1);
        const Size own =
            request.facing->rowOf(context_.side, pane_.view().topAddress - pane_.baseAddress, perRow);
        const FacingSide otherSide =
            context_.side == FacingSide::Upper ? FacingSide::Lower : FacingSide::Upper;
        const Size other = request.facing->rowOf(
            otherSide, context_.otherPane.view().topAddress - context_.otherPane.baseAddress, perRow);
        context_.shared.facingTop = std::min(own, other);
        context_.shared.facingBytesPerRow = geometry_.bytesPerRow;
        update();
        host_.paneScrolled(pane_);
    }
    if (request.facing != nullptr) {
        // The bar counts the facing rows both panes scroll through.
        context_.shared.facingRowsInView = wholeRowsInView();
        const Size rows = request.facing->rowCount(geometry_.bytesPerRow);
        facingScale_ = ScrollScale(rows > 0 ? rows - 1 : 0);
        barShowsFacing_ = true;
        scrollBar_->setRange(0, facingScale_.barMaximum());
        placedBarValue_ = facingScale_.toBar(context_.shared.facingTop);
        scrollBar_->setValue(placedBarValue_);
        scrollBar_->setPageStep(static_cast<int>(std::clamp<Size>(wholeRowsInView(), 1, 1 << 20)));
        if (isActive()) {
            paintCaret(painter, client);
        }
        return;
    }
    if (barShowsFacing_) {
        barShowsFacing_ = false;
        scrollBar_->setRange(0, scale_.barMaximum());
        placedBarValue_ = scale_.toBar(pane_.scrollPositionOf(pane_.view().topAddress));
        scrollBar_->setValue(placedBarValue_);
    }
    // A page is the whole rows in view, for the thumb's length as for the
    // page actions.
    const Size pageUnits =
        wholeRowsInView() * geometry_.bytesPerRow / SCROLL_UNIT / std::max<Size>(scale_.unitsPerStep(), 1);
    scrollBar_->setPageStep(static_cast<int>(std::clamp<Size>(pageUnits, 1, 1 << 20)));
    paintFieldShades(painter, client);
    if (isActive()) {
        paintCaret(painter, client);
    }
}

void PaneWidget::setFieldShades(std::vector<FieldShade> shades) {
    shades_ = std::move(shades);
    update();
}

void PaneWidget::setMarks(PaneMarks marks) {
    marks_ = marks;
    update();
}

void PaneWidget::paintFieldShades(QPainter& painter, const QSize& client) {
    const Size perRow = geometry_.bytesPerRow;
    if (shades_.empty() || perRow == 0) {
        return;
    }
    // Translucent, so the colours of selected, patched and differing bytes
    // still show through; one hue per depth, repeating past the last.
    static const QColor tints[] = {QColor(40, 110, 220, 56), QColor(40, 170, 60, 56),
                                   QColor(230, 140, 20, 56), QColor(160, 60, 200, 56),
                                   QColor(20, 170, 170, 56)};
    const Address top = pane_.view().topAddress;
    const Size rows = static_cast<Size>(rowsInView(client.height(), geometry_.metrics.cellRect.height)) + 1;
    const Address end = top + rows * perRow;
    const int cellHeight = geometry_.metrics.cellRect.height;
    for (const FieldShade& shade : shades_) {
        const Address first = std::max(shade.start, top);
        const Address last = std::min(shade.start + std::max<Size>(shade.length, 1), end);
        if (first >= last) {
            continue;
        }
        const QColor& tint = tints[static_cast<std::size_t>(std::max(0, shade.depth)) % std::size(tints)];
        for (Address rowStart = top + (first - top) / perRow * perRow; rowStart < last; rowStart += perRow) {
            const Address from = std::max(first, rowStart);
            const Address to = std::min(last, rowStart + perRow) - 1;
            for (const ByteColumn column : {ByteColumn::Hex, ByteColumn::Character}) {
                const PanePoint left = tav::pointOf(geometry_, top, from, column);
                const PanePoint right = tav::pointOf(geometry_, top, to, column);
                // A byte's share of the row: the step from one byte to the next.
                const int share = perRow > 1 ? tav::pointOf(geometry_, top, rowStart + 1, column).x -
                                                   tav::pointOf(geometry_, top, rowStart, column).x
                                             : geometry_.metrics.cellRect.width;
                painter.fillRect(
                    QRect(left.x - share / 2, left.y - cellHeight / 2, right.x - left.x + share, cellHeight),
                    tint);
            }
        }
    }
}

void PaneWidget::paintCaret(QPainter& painter, const QSize& client) {
    // The caret is a bar under the cell that takes the next typed key, in
    // inverted colours so it stands out on every colour a byte can have.
    // Only a bar: a whole inverted cell over the selection would hide the
    // selected digit it stands on (and look like the other digit selected).
    Rect cell;
    const int rows = rowsInView(client.height(), geometry_.metrics.cellRect.height);
    // In insert mode the bar stands upright at the cell's left edge: the
    // next byte goes in before it, as a text caret shows.
    const std::optional<Address> top = rowTopFor(pane_.view().selection.start());
    if (top &&
        caretCell(geometry_, *top, rows, pane_.view().selection.start(), pane_.view().editState, cell)) {
        const int bar = std::clamp(cell.height / 6, 2, cell.height);
        const QRect shape = pane_.inserts() ? QRect(cell.left, cell.top,
                                                    std::clamp(cell.width / 4, 2, cell.width), cell.height)
                                            : QRect(cell.left, cell.top + cell.height - bar, cell.width, bar);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(shape, Qt::white);
        painter.restore();
    }
}

void PaneWidget::resizeEvent(QResizeEvent* event) {
    const int barWidth = scrollBar_->sizeHint().width();
    scrollBar_->setGeometry(std::max(0, width() - barWidth), 0, barWidth, height());
    QWidget::resizeEvent(event);
}

void PaneWidget::focusInEvent(QFocusEvent* event) {
    focusPane(pane_, host_);
    QWidget::focusInEvent(event);
}

void PaneWidget::keyPressEvent(QKeyEvent* event) {
    // Neither typing nor the cursor keys reach the buffer while work runs
    // over it: the work has its own copy of the selection to start from.
    if (context_.workRunning) {
        event->ignore();
        return;
    }
    // Cursor keys move the selection and never type, whatever text the
    // keyboard sends with them; Shift extends, Ctrl only goes with Home and End.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (isCursorKey(event->key())) {
        const auto move = caretMoveOf(event->key(), (modifiers & Qt::ControlModifier) != 0);
        if (move && (modifiers & (Qt::AltModifier | Qt::MetaModifier)) == 0) {
            moveCaret(pane_, *move, (modifiers & Qt::ShiftModifier) != 0, rowStep(), wholeRowsInView(),
                      host_);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    // Control keys never write a byte. Escape gives up a half-typed byte
    // (else it goes on to the window, which cancels work with it); Delete
    // deletes the selected bytes, BackSpace in insert mode the byte before
    // the caret; Return does nothing in a pane.
    switch (event->key()) {
    case Qt::Key_Escape:
        if (cancelHalfTypedByte(pane_, host_)) {
            update();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    case Qt::Key_Backspace:
        deleteBeforeCaret(pane_, host_);
        event->accept();
        return;
    case Qt::Key_Delete:
        deleteAtCaret(pane_, host_);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Keys with Ctrl, Alt or Meta are commands, never typed bytes; keys
    // without text (cursor keys and the like) do nothing in a pane.
    if (text.isEmpty() || !isTypingModifier(event->modifiers())) {
        if (!isTypingModifier(event->modifiers())) {
            event->ignore();
        }
        return;
    }
    for (const char32_t character : text.toStdU32String()) {
        const TypeOutcome outcome = typeCharacter(pane_, character, host_);
        if (outcome == TypeOutcome::PassedOn) {
            event->ignore();
            return;
        }
        // A character beyond one byte is no key for this column: the beep
        // says so, and the key goes no further.
        if (outcome == TypeOutcome::Refused) {
            QApplication::beep();
            return;
        }
    }
}

void PaneWidget::mousePressEvent(QMouseEvent* event) {
    // The selection stays while work runs: the work's result lands there.
    if (context_.workRunning) {
        return;
    }
    const QPointingDevice* device = event->pointingDevice();
    pressedByTouch_ = device != nullptr && device->type() == QInputDevice::DeviceType::TouchScreen;
    const QPoint point = event->position().toPoint() - rowsOrigin();
    const PointerButton button =
        event->button() == Qt::LeftButton ? PointerButton::Left : PointerButton::Other;
    // While the button is down every pointer event comes to this pane, also
    // outside it (the toolkit's implicit grab), until the release.
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (facing() != nullptr) {
        // A press on a band (no bytes of this pane there) selects nothing.
        if (const std::optional<Address> hit = facingHit(point.x(), point.y())) {
            pressPointerOn(pane_, *hit, columnAt(geometry_, point.x()) == ByteColumn::Hex, button,
                           context_.shared.dragging, host_, extend);
        }
        return;
    }
    pressPointer(pane_, geometry_, button, point.x(), point.y(), context_.shared.dragging, host_, extend);
}

void PaneWidget::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) == 0 || context_.workRunning) {
        return;
    }
    const QPoint point = event->position().toPoint() - rowsOrigin();
    if (facing() != nullptr) {
        if (const std::optional<Address> hit = facingHit(point.x(), point.y())) {
            movePointerOn(pane_, *hit, context_.shared.dragging, host_);
        }
        return;
    }
    movePointer(pane_, geometry_, point.x(), point.y(), context_.shared.dragging, host_);
}

void PaneWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (context_.workRunning) {
        context_.shared.dragging = false;
        return;
    }
    const QPoint point = event->position().toPoint() - rowsOrigin();
    const PointerButton button =
        event->button() == Qt::LeftButton ? PointerButton::Left : PointerButton::Other;
    if (facing() != nullptr) {
        const std::optional<Address> hit = facingHit(point.x(), point.y());
        if (hit || button != PointerButton::Left) {
            releasePointerOn(pane_, hit.value_or(pane_.view().selection.end()), button,
                             context_.shared.dragging, host_);
        } else {
            context_.shared.dragging = false;
        }
        return;
    }
    releasePointer(pane_, geometry_, button, point.x(), point.y(), context_.shared.dragging, host_);
}

void PaneWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        // Away from the user is larger, as in a browser.
        if (const int delta = event->angleDelta().y(); delta != 0) {
            host_.stepFont(delta > 0);
        }
        return;
    }
    scrollByWheel(event->angleDelta().y());
}

void PaneWidget::scrollByWheel(int angleDelta) {
    wheelRemainder_ += angleDelta;
    const int notches = wheelRemainder_ / WHEEL_NOTCH;
    if (notches == 0) {
        return;
    }
    wheelRemainder_ -= notches * WHEEL_NOTCH;
    // Turning the wheel away from the user (a positive delta) moves up.
    const std::int64_t lines = -static_cast<std::int64_t>(notches) * QApplication::wheelScrollLines();
    if (facing() != nullptr) {
        setFacingTop(static_cast<std::int64_t>(context_.shared.facingTop) + lines);
        return;
    }
    scrollPaneByLines(pane_, lines, rowStep());
    update();
    host_.paneScrolled(pane_);
}

void PaneWidget::contextMenuEvent(QContextMenuEvent* event) {
    // A menu opened in the middle of a drag would swallow its release.
    if (!context_.shared.dragging) {
        host_.showPaneContextMenu(event->globalPos());
    }
    event->accept();
}

bool PaneWidget::event(QEvent* event) {
    // Tab switches typing between the hex and the character column, before
    // the toolkit would take it as a focus move: the keys never leave the
    // pane by Tab. Ctrl+Tab is the window's key to the next pane or panel.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::ControlModifier) == 0) {
            switchTypingColumn(pane_, geometry_.layout, host_);
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* hold = static_cast<QTapAndHoldGesture*>(gestures->gesture(Qt::TapAndHoldGesture));
            hold != nullptr && hold->state() == Qt::GestureFinished) {
            // The toolkit also sees a hold in a mouse button kept still: that
            // is a slow click or the start of a drag, never a menu request
            // (the right button is). Only a finger held on the pane opens it.
            if (pressedByTouch_) {
                // The menu takes the pointer: the release of the touch that
                // made the press never reaches the pane.
                context_.shared.dragging = false;
                host_.showPaneContextMenu(hold->position().toPoint());
            }
            gestures->accept(hold);
            return true;
        }
    }
    return QWidget::event(event);
}

bool PaneWidget::eventFilter(QObject* watched, QEvent* event) {
    // The wheel over the scroll bar scrolls by lines like the wheel over the rows.
    if (watched == scrollBar_ && event->type() == QEvent::Wheel) {
        scrollByWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PaneWidget::scrollBarAction(int action) {
    ScrollCode code = ScrollCode::EndScroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = ScrollCode::LineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = ScrollCode::LineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = ScrollCode::PageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = ScrollCode::PageDown;
        break;
    case QAbstractSlider::SliderMove:
        code = ScrollCode::ThumbTrack;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = ScrollCode::Top;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = ScrollCode::Bottom;
        break;
    case QAbstractSlider::SliderNoAction:
        // The thumb let go. Where it still stands where the rows put it (a
        // click on it, or the end of a drag whose moves have already placed
        // the rows), there is nothing to do: placing the top again would
        // round it down once more, a row up whenever a row is not a whole
        // number of scroll units.
        if (scrollBar_->sliderPosition() == placedBarValue_) {
            return;
        }
        code = ScrollCode::ThumbPosition;
        break;
    default:
        return;
    }
    if (facing() != nullptr) {
        const auto top = static_cast<std::int64_t>(context_.shared.facingTop);
        const auto page = static_cast<std::int64_t>(wholeRowsInView());
        switch (code) {
        case ScrollCode::LineUp:
            setFacingTop(top - 1);
            break;
        case ScrollCode::LineDown:
            setFacingTop(top + 1);
            break;
        case ScrollCode::PageUp:
            setFacingTop(top - page);
            break;
        case ScrollCode::PageDown:
            setFacingTop(top + page);
            break;
        case ScrollCode::Top:
            setFacingTop(0);
            break;
        case ScrollCode::Bottom:
            setFacingTop(std::numeric_limits<std::int64_t>::max());
            break;
        default:
            setFacingTop(static_cast<std::int64_t>(facingScale_.fromBar(scrollBar_->sliderPosition())));
            break;
        }
        return;
    }
    // The slider has already moved for the action; the position it reports
    // is the thumb's track position, and setTop puts it where the rows went.
    scrollPane(pane_, code, scale_.fromBar(scrollBar_->sliderPosition()), rowStep(), wholeRowsInView());
    update();
    host_.paneScrolled(pane_);
}

void PaneWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (!context_.workRunning && !firstLocalFile(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void PaneWidget::dropEvent(QDropEvent* event) {
    const std::string path = firstLocalFile(event->mimeData());
    if (path.empty()) {
        return;
    }
    event->acceptProposedAction();
    host_.openDroppedFile(pane_, path);
}

} // namespace tav
