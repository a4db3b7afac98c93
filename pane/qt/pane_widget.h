#pragma once
// The window that shows and edits one buffer: it paints the rows, keeps its
// own vertical scroll bar in step with the buffer (as the buffer's
// PaneView), and turns focus, keys, pointer, wheel and scroll-bar actions
// into the platform-free pane input calls. It adds no editing rules of its own.

#include "core/buffer_pane.h"
#include "core/pane_view.h"
#include "pane/pane_context.h"
#include "pane/pane_input.h"
#include "pane/pane_metrics.h"
#include "pane/qt/pane_painter.h"
#include "pane/scroll_scale.h"

#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <optional>
#include <vector>

#include <string>

class QPainter;
class QScrollBar;

namespace tav {

// What the pane needs from the window around it besides the input host.
class PaneWidgetHost : public PaneInputHost {
public:
    // A right click or a long touch press: the context menu at a screen point.
    // Neither the focus nor the selection has changed.
    virtual void showPaneContextMenu(const QPoint& globalPosition) = 0;
    // A file dropped on the pane, to be opened there as Open File does.
    virtual void openDroppedFile(BufferPane& pane, const std::string& path) = 0;
    // Ctrl+wheel: a font step larger or smaller.
    virtual void stepFont(bool larger) = 0;
    // Whether commands act on buffer: its pane shows the caret and the frame.
    [[nodiscard]] virtual bool isActivePane(const BufferPane& buffer) const = 0;
    // The scroll bar or the wheel moved the pane's top (the selection stays).
    virtual void paneScrolled(BufferPane& /*pane*/) {}
};

struct PaneLook {
    QFont normalFont;
    QFont zoomFont;
    QPixmap emptyIcon;
};

// Bytes a structure's field covers, tinted by how deep the field lies.
struct FieldShade {
    Address start = 0;
    Size length = 0;
    int depth = 0;
};

class PaneWidget : public QWidget, public PaneView {
    Q_OBJECT
public:
    PaneWidget(PaneContext context, BufferPane& pane, PaneWidgetHost& host, PaneLook look,
               QWidget* parent = nullptr);
    ~PaneWidget() override;

    [[nodiscard]] BufferPane& buffer() { return pane_; }
    // The geometry of the last paint: what the pointer and the scroll bar use.
    [[nodiscard]] const PaneGeometry& geometry() const { return geometry_; }
    // The part of the widget left of the scroll bar: the rows and the frame
    // round them.
    [[nodiscard]] QSize clientSize() const;
    // Where the rows start inside the frame, and their room: the geometry
    // of the last paint counts from this origin.
    [[nodiscard]] QPoint rowsOrigin() const;
    [[nodiscard]] QSize rowsSize() const;
    [[nodiscard]] QScrollBar* scrollBar() const { return scrollBar_; }
    // A point (in widget coordinates) inside the part of the hex column (or,
    // with inHexColumn false, the character cell) that belongs to address,
    // in the rows of the last paint; an address before the top gives a point
    // above the pane.
    [[nodiscard]] QPoint pointOf(Address address, bool inHexColumn) const;
    // The width a client area needs for bytesPerRow bytes in each row with
    // the current settings and font, frame included (the scroll bar not counted).
    [[nodiscard]] int clientWidthFor(int bytesPerRow) const;
    // The height of one row in the current font.
    [[nodiscard]] int rowHeight() const;
    // The rows of the last paint that are not cut by the bottom edge (at
    // least 1): what a page is, for the keys and for the scroll bar.
    [[nodiscard]] Size wholeRowsInView() const;

    // Tints the bytes of these fields (later ones over earlier ones) until
    // the next call; none, the default, tints nothing.
    void setFieldShades(std::vector<FieldShade> shades);
    [[nodiscard]] const std::vector<FieldShade>& fieldShades() const { return shades_; }

    // Marks these ranges (Find All's matches) until the next call; the
    // starts are read at each paint, so they must outlive the marks.
    void setMarks(PaneMarks marks);
    [[nodiscard]] const PaneMarks& marks() const { return marks_; }

    // PaneView: positions and ranges in units of 16 bytes.
    void setScrollRange(std::uint64_t maximum) override;
    void setScrollPosition(std::uint64_t position) override;
    void repaint() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollBarAction(int action);
    // Aligned panes: the facing rows both panes show, or null.
    [[nodiscard]] const FacingRows* facing() const { return context_.shared.facing.get(); }
    // The top to count address's row from as if the rows ran on from it
    // bytesPerRow apart: with the facing rows, one such that address lands
    // on the row that shows it; none when that row is not in view.
    [[nodiscard]] std::optional<Address> rowTopFor(Address address) const;
    // The byte under (x, y) of the facing rows, in rows coordinates; none
    // on a band or past the last row.
    [[nodiscard]] std::optional<Address> facingHit(int x, int y) const;
    // Moves the shared facing top to row (held to the rows there are).
    void setFacingTop(std::int64_t row);
    void scrollByWheel(int angleDelta);
    [[nodiscard]] const QFont& currentFont() const;
    [[nodiscard]] Size rowStep() const;
    // Whether commands act on this pane's buffer: it shows the caret and the frame.
    [[nodiscard]] bool isActive() const;
    // The caret of the active pane, in the painter's row coordinates.
    void paintCaret(QPainter& painter, const QSize& client);
    // The field shades over the rows in view, in the painter's row coordinates.
    void paintFieldShades(QPainter& painter, const QSize& client);

    PaneContext context_;
    BufferPane& pane_;
    PaneWidgetHost& host_;
    PaneLook look_;
    // Mutable for its font cache: measuring a cell in a const query may
    // prepare the font the next paint uses.
    mutable PanePainter painter_;
    PaneGeometry geometry_;
    ScrollScale scale_;
    QScrollBar* scrollBar_ = nullptr;
    int wheelRemainder_ = 0;
    // Whether the last press came from a touch screen (a finger, not a mouse).
    bool pressedByTouch_ = false;
    // The bar value the last setScrollPosition put the thumb at.
    int placedBarValue_ = 0;
    std::vector<FieldShade> shades_;
    PaneMarks marks_;
    // The facing rows' scale while the bar counts them, not the buffer's units.
    ScrollScale facingScale_;
    bool barShowsFacing_ = false;
};

} // namespace tav
