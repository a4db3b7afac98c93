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

#include <algorithm>
#include <cmath>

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
        state().upperPane.view().setSelection(0, 1);
        paintPanes();
        const QImage image = upper()->grab().toImage();
        const int rowHeight = upper()->rowHeight();
        const int x =
            upper()->geometry().metrics.hexColumnX + 3 * upper()->geometry().metrics.cellRect.width + 1;
        return image.pixelColor(x, 2 * rowHeight + rowHeight - 1);
    }

    const QPalette desktop_ = QApplication::palette();
};

// The relative luminance of a colour and the contrast ratio of two, as the
// Web Content Accessibility Guidelines define them: 1 for equal colours, 21
// for black on white; 4.5 is their least for text.
double luminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(const QColor& one, const QColor& other) {
    const double lighter = std::max(luminance(one), luminance(other));
    const double darker = std::min(luminance(one), luminance(other));
    return (lighter + 0.05) / (darker + 0.05);
}

// The strongest contrast of any pixel in area against background: that of
// the text's ink where area holds text.
double inkContrast(const QImage& image, const QRect& area, const QColor& background) {
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), background));
        }
    }
    return strongest;
}

// A dark desktop as the Fusion style's dark palettes have it: blue
// highlight, dark faces, light text.
QPalette darkDesktopPalette() {
    QPalette palette;
    const QColor face(0x35, 0x35, 0x35);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x19, 0x19, 0x19));
    palette.setColor(QPalette::AlternateBase, face);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// Every kind of cell is legible as drawn, on the light desktop and on a dark
// one: the panes dark on the dark desktop (never white), each cell's digits
// in a colour that stands out from what lies behind them; on the dark one
// both titles' text too (the inactive title not blue on blue).
TEST_F(ColorSchemeWindowTest, EveryCellAndTitleIsLegibleOnALightAndADarkDesktop) {
    const std::vector<Byte> patch{0x5A};
    ASSERT_TRUE(state().upperPane.addPatch(0x62, 1, patch.data()));
    state().settings.showDiffs = 1;
    struct Cell {
        const char* name;
        Address address;
    };
    const Cell cells[] = {{"plain", 0x44}, {"selected", 0x20}, {"patched", 0x62}, {"differing", 0x31}};
    struct Desktop {
        const char* name;
        QPalette palette;
        bool dark;
    };
    const Desktop desktops[] = {{"light desktop", desktop_, false},
                                {"dark desktop", darkDesktopPalette(), true}};
    for (const Desktop& desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        QApplication::setPalette(desktop.palette);
        ASSERT_TRUE(processEventsUntil(
            [this, &desktop] { return (state().panes.schemeColors != nullptr) == desktop.dark; }));
        state().upperPane.view().setSelection(0x20, 1);
        paintPanes();
        const QImage image = upper()->grab().toImage();
        const PaneGeometry& geometry = upper()->geometry();
        const int width = geometry.metrics.cellRect.width;
        const int height = geometry.metrics.cellRect.height;
        for (const Cell& cell : cells) {
            SCOPED_TRACE(cell.name);
            const auto distance = static_cast<int>(cell.address);
            const int left =
                upper()->rowsOrigin().x() + geometry.metrics.hexColumnX + (distance % 16) * 3 * width;
            const int top = upper()->rowsOrigin().y() + distance / 16 * height;
            // Below the low digit's glyph, clear of the caret under the high one.
            const QColor background = image.pixelColor(left + width + width / 2, top + height - 1);
            if (desktop.dark && cell.address != 0x20) {
                EXPECT_LT(background.lightness(), 128) << background.name().toStdString();
            }
            EXPECT_GE(inkContrast(image, QRect(left, top, 2 * width, height - 2), background), 4.5)
                << "on " << background.name().toStdString();
        }
        // The light desktop's titles keep their colours as they always were
        // (light text on the active one, the highlight on the other).
        if (!desktop.dark) {
            continue;
        }
        for (const PaneSlot slot : {PaneSlot::Upper, PaneSlot::Lower}) {
            SCOPED_TRACE(slot == PaneSlot::Upper ? "the active pane's title" : "the other title");
            GradientLabel* title = window->title(slot);
            const QImage drawn = title->grab().toImage();
            const int middle = drawn.height() / 2;
            const QColor behind = drawn.pixelColor(1, middle);
            const int textWidth = title->fontMetrics().horizontalAdvance(title->text());
            const QRect text((drawn.width() - textWidth) / 2, middle - 2, textWidth, 5);
            EXPECT_GE(inkContrast(drawn, text, behind), 3.0) << "on " << behind.name().toStdString();
        }
    }
}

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
