// The colour schemes in the real window: the panes' cells drawn from the
// dark table or the settings', the window following the desktop's palette,
// and the inactive pane's title legible on a dark palette.
#include "tests/qt/window_fixture.h"

#include "pane/qt/pane_painter.h"
#include "settings/dark_colors.h"
#include "window/qt/static_controls.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

namespace tav::test {
namespace {

class ColorSchemeWindowTest : public WindowTest {
protected:
    void TearDown() override {
        QApplication::setPalette(desktop_);
        WindowTest::TearDown();
    }

    // The background of a plain hex cell of the upper pane, as drawn: row 2,
    // column 3, at its bottom pixel row, below every glyph.
    [[nodiscard]] QColor plainCellBackground() {
        state().upperPane.setSelection(0, 1);
        paintPanes();
        const QImage image = upper()->grab().toImage();
        const int rowHeight = upper()->rowHeight();
        const int x =
            upper()->geometry().metrics.hexColumnX + 3 * upper()->geometry().metrics.cellRect.width + 1;
        return image.pixelColor(x, 2 * rowHeight + rowHeight - 1);
    }

    const QPalette desktop_ = QApplication::palette();
};

TEST_F(ColorSchemeWindowTest, APickPaintsThePanesAndTheWindow) {
    const QColor light = colorFromRef(state().settings.backColors[1]);
    const QColor dark = colorFromRef(darkColorTable().backColors[1]);
    ASSERT_EQ(plainCellBackground(), light) << "the offscreen desktop is light";

    window->runCommand(Command::DarkColors);
    EXPECT_EQ(plainCellBackground(), dark);
    // The window darkens with the panes, and the titles stay legible.
    EXPECT_LT(window->palette().color(QPalette::Window).lightness(), 128);
    const GradientLabel* inactive = window->title(PaneSlot::Lower);
    ASSERT_FALSE(inactive->highlightedText());
    EXPECT_EQ(inactive->textColor(), inactive->palette().color(QPalette::ButtonText));
    EXPECT_GT(inactive->textColor().lightness(), 160);

    window->runCommand(Command::LightColors);
    EXPECT_EQ(plainCellBackground(), light);
    EXPECT_EQ(window->palette().color(QPalette::Window), desktop_.color(QPalette::Window));
    EXPECT_EQ(window->title(PaneSlot::Lower)->textColor(), desktop_.color(QPalette::Highlight));
}

TEST_F(ColorSchemeWindowTest, FollowingTheDesktopFollowsAChangeOfItsPalette) {
    ASSERT_EQ(state().colorScheme, ColorScheme::Desktop);
    QPalette darkDesktop = desktop_;
    darkDesktop.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    darkDesktop.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    darkDesktop.setColor(QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(darkDesktop);
    ASSERT_TRUE(processEventsUntil([this] { return state().panes.schemeColors != nullptr; }));
    EXPECT_EQ(plainCellBackground(), colorFromRef(darkColorTable().backColors[1]));
    // Not blue on blue: the palette's button text.
    EXPECT_EQ(window->title(PaneSlot::Lower)->textColor(), QColor(0xF0, 0xF0, 0xF0));

    // A light pick holds over the dark desktop.
    window->runCommand(Command::LightColors);
    EXPECT_EQ(plainCellBackground(), colorFromRef(state().settings.backColors[1]));
    QApplication::setPalette(desktop_);
    QCoreApplication::processEvents();
    EXPECT_EQ(state().panes.schemeColors, nullptr);
}

} // namespace
} // namespace tav::test
