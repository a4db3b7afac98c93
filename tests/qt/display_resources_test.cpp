#include "window/qt/display_resources.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(DisplayResourcesTest, DensityDecidesIconSizeAndPaneFonts) {
    struct Case {
        int dpiY;
        int iconSize;
        FontDescription normal;
        FontDescription zoom;
    };
    const Case cases[] = {
        {96, 16, {8, 400, -10}, {9, 400, -12}},
        {179, 16, {8, 400, -19}, {9, 400, -22}}, // just below the dense threshold
        {180, 32, {6, 700, -15}, {8, 700, -20}}, // the threshold itself is dense
        {192, 32, {6, 700, -16}, {8, 700, -21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpiY);
        EXPECT_EQ(iconSizeFor(c.dpiY), c.iconSize);
        const PaneFontDescriptions fonts = paneFontDescriptionsFor(c.dpiY);
        EXPECT_EQ(fonts.normal, c.normal);
        EXPECT_EQ(fonts.zoom, c.zoom);
    }
}

TEST(DisplayResourcesTest, PaneFontsAreFixedPitchAtTheAskedHeight) {
    const QFont font = paneFont(FontDescription{8, 700, -15});
    EXPECT_EQ(font.pixelSize(), 15);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
}

TEST(DisplayResourcesTest, ResourcesDescribeThisProcessAndScreen) {
    const DisplayResources& resources = displayResources();
    EXPECT_GE(resources.osMajorVersion, 5U);
    EXPECT_NE(resources.programPath.find("tav_qt_tests"), std::string::npos);
    // The offscreen screen the tests run on has 96 dots an inch: not dense,
    // so 16-pixel icons and the 8-point pane font, 10 pixels high.
    ASSERT_EQ(resources.dpiY, 96) << "not the offscreen screen";
    EXPECT_EQ(resources.iconSize, 16);
    EXPECT_EQ(resources.normalFont.pixelSize(), 10);
    EXPECT_FALSE(resources.appIcon.isNull());
    EXPECT_FALSE(resources.pictures[FOLDER_PICTURE].isNull());
    EXPECT_FALSE(resources.pictures[DOCUMENT_PICTURE].isNull());
    EXPECT_EQ(resources.accentColor, QColor(0xFF, 0xD0, 0x00));
    EXPECT_EQ(resources.waitCursor.shape(), Qt::WaitCursor);
    // Made once: the same object every time.
    EXPECT_EQ(&displayResources(), &resources);
}

} // namespace
} // namespace tav
