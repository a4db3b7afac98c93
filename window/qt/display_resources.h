#pragma once
// The process-wide display values, made once after the Qt application exists
// and kept until the process ends: never released, never made again (not
// when the window is hidden and shown, not when the screen changes).

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>

#include <array>
#include <string>

namespace tav {

// One pane font as the density asks for it: a point size, a weight, and the
// character height in pixels it comes to (negative, as a request for the
// height of the characters without the leading).
struct FontDescription {
    int pointSize = 0;
    int weight = 0; // 400 normal, 700 bold
    int height = 0; // pointSize * dpiY / -72, truncated toward zero

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

struct PaneFontDescriptions {
    FontDescription normal;
    FontDescription zoom;
};

// 16 below 180 dots per inch, 32 from there on.
[[nodiscard]] int iconSizeFor(int dpiY);
// Dense screens get smaller but bold text: 6 and 8 points instead of 8 and 9.
[[nodiscard]] PaneFontDescriptions paneFontDescriptionsFor(int dpiY);
// The fixed-pitch face a description asks for ("Courier New", or whatever
// monospace face the system serves in its place).
[[nodiscard]] QFont paneFont(const FontDescription& description);

// The two pictures of the choosers' lists, by index.
inline constexpr int FOLDER_PICTURE = 0;
inline constexpr int DOCUMENT_PICTURE = 1;

// In creation order: later fields are made from earlier ones.
struct DisplayResources {
    unsigned osMajorVersion = 0; // the running kernel's major version, 0 if unknown
    std::string programPath;     // the running executable, from /proc/self/exe
    int dpiY = 0;                // the primary screen's logical vertical density
    int iconSize = 0;
    QIcon appIcon;
    QCursor waitCursor;
    QColor accentColor; // amber: the line under the pane titles
    std::array<QIcon, 2> pictures;
    QFont normalFont;
    QFont zoomFont;
    int screenWidth = 0;
    int screenHeight = 0;
};

// Makes the resources on the first call; needs a QGuiApplication.
[[nodiscard]] const DisplayResources& displayResources();

} // namespace tav
