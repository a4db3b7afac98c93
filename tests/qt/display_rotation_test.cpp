// The display rotation on a platform without X RandR (the tests' offscreen
// platform): the orientation reads 0 and nothing turns. The greyed menu item
// that follows is checked with the main window's menus.

#include "window/qt/display_rotation.h"

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace tav::test {
namespace {

TEST(DisplayRotationTest, WithoutAnXServerNothingTurns) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on an X server, where the display may really turn";
    }
    QWidget shown;
    shown.resize(200, 100);
    shown.show();
    const QWidget neverShown;
    for (const QWidget* window : {static_cast<const QWidget*>(&shown), &neverShown}) {
        SCOPED_TRACE(window == &shown ? "shown window" : "window never shown");
        EXPECT_EQ(displayRotationOf(*window), 0);
        EXPECT_FALSE(canRotateDisplayOf(*window));
        EXPECT_FALSE(rotateDisplayOf(*window, 270));
        EXPECT_FALSE(rotateDisplayOf(*window, 0));
        EXPECT_EQ(displayRotationOf(*window), 0);
    }
}

} // namespace
} // namespace tav::test
