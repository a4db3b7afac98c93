// A live process in the real pane: an unmapped gap painted as one band, the
// scroll bar stepping over it, and the status row naming the mapping.
#include "tests/qt/window_fixture.h"

#include "pane/qt/pane_painter.h"
#include "commands/pane_operations.h"
#include "tests/support/gapped_child.h"

#include <QImage>
#include <QScrollBar>

namespace tav::test {
namespace {

using ProcessPaneTest = WindowTest;

TEST_F(ProcessPaneTest, AGapIsOneBandBetweenTwoMappingsRows) {
    GappedChild child = startGappedChild();
    ASSERT_TRUE(child.process->started());
    state().activePane = &state().upperPane;
    const Address lastRow = child.pageAt(2) - 16;
    ASSERT_TRUE(openProcessInActivePane(state(), *window, "gapped", child.process->pid(), 0, lastRow));
    // Opening selects the top row's first byte; its colours are not the
    // background looked at here, so the selection goes above the rows shown.
    state().upperPane.view().setSelection(child.pageAt(0), 1);
    // Room for 16 bytes a row beside the process's wider offsets.
    window->resize(window->thicknesses().lineWidth + upper()->clientWidthFor(16) +
                       upper()->scrollBar()->sizeHint().width(),
                   window->height());
    paintPanes();
    ASSERT_EQ(upper()->geometry().bytesPerRow, 16U);

    const QImage image = upper()->grab().toImage();
    const int rowHeight = upper()->rowHeight();
    const int x = upper()->geometry().metrics.hexColumnX + 3 * upper()->geometry().metrics.cellRect.width + 1;
    // The bottom pixel row of a cell: below every glyph, above the next row.
    const auto background = [&](int row) { return image.pixelColor(x, row * rowHeight + rowHeight - 1); };
    const QColor plain = colorFromRef(state().settings.backColors[1]);
    const QColor band = colorFromRef(state().settings.backColors[2]);
    ASSERT_NE(plain, band);
    EXPECT_EQ(background(0), plain) << "the first mapping's last row";
    EXPECT_EQ(background(1), band) << "the gap's one row";
    EXPECT_EQ(background(2), plain) << "the no-access page right after it";

    QScrollBar* bar = upper()->scrollBar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(state().upperPane.view().topAddress, child.pageAt(2)) << "one line down: the gap";
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(state().upperPane.view().topAddress, child.pageAt(3)) << "one more: past it";

    clickMouse(upper(), upper()->pointOf(child.pageAt(3) + 2, true));
    EXPECT_EQ(state().upperPane.view().selection.start(), child.pageAt(3) + 2);
    EXPECT_TRUE(controlText(Control::PositionField).endsWith(QStringLiteral("  anonymous ---p")))
        << controlText(Control::PositionField).toStdString();
}

} // namespace
} // namespace tav::test
