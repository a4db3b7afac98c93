/*
 * Gathers what the windows need for drawing, such as icons, fonts, colours and screen measures,
 * into one object built on the first call of displayResources(). Icon size and pane fonts depend
 * on the primary screen's vertical DPI, with one set below DENSE_SCREEN_DPI and another from there
 * up. The first call needs a running QGuiApplication, and later screen changes are not picked up.
 */
#include "window/qt/display_resources.h"

#include "settings/settings.h"

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <system_error>

// The resource file is linked into a static library: its registration has to
// be asked for by name, outside any namespace.
static void initialiseTavResources() {
    Q_INIT_RESOURCE(tav);
}

namespace tav {

namespace {

constexpr int DENSE_SCREEN_DPI = 180;

FontDescription describe(int pointSize, int weight, int dpiY) {
    // The negative divisor makes the height negative, which paneFont reads as a pixel size.
    // Integer division drops the fraction: 8 points at 96 DPI is 768 / -72, so -10.
    return FontDescription{pointSize, weight, pointSize * dpiY / -72};
}

std::string readProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    // A link that cannot be read gives an empty path instead of an exception.
    return error ? std::string() : path.string();
}

QIcon loadAppIcon() {
    QIcon icon;
    for (const char* file :
         {":/tav/tav-16.png", ":/tav/tav-32.png", ":/tav/tav-48.png", ":/tav/tav-128.png"}) {
        icon.addFile(QString::fromLatin1(file));
    }
    return icon;
}

// The desktop's icon theme first; the program's own pictures where the theme has none.
QIcon themePicture(const char* themeName, const char* ownName) {
    QIcon own;
    own.addFile(QStringLiteral(":/tav/%1-16.png").arg(QLatin1String(ownName)));
    own.addFile(QStringLiteral(":/tav/%1-32.png").arg(QLatin1String(ownName)));
    return QIcon::fromTheme(QString::fromLatin1(themeName), own);
}

DisplayResources createDisplayResources() {
    // Must come before any icon is loaded, because the ":/tav/" paths exist only once the
    // resources are registered.
    initialiseTavResources();
    DisplayResources resources;
    resources.osMajorVersion = tav::osMajorVersion();
    resources.programPath = readProgramPath();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen 96 DPI is assumed, and the screen width and height keep their initial
    // values.
    resources.dpiY = screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
    resources.iconSize = iconSizeFor(resources.dpiY);
    resources.appIcon = loadAppIcon();
    resources.waitCursor = QCursor(Qt::WaitCursor);
    resources.accentColor = QColor(0xFF, 0xD0, 0x00);
    // The order matters: users index this with FOLDER_PICTURE and DOCUMENT_PICTURE.
    resources.pictures = {themePicture("folder", "folder"), themePicture("text-x-generic", "document")};
    const PaneFontDescriptions fonts = paneFontDescriptionsFor(resources.dpiY);
    resources.normalFont = paneFont(fonts.normal);
    resources.zoomFont = paneFont(fonts.zoom);
    if (screen != nullptr) {
        resources.screenWidth = screen->size().width();
        resources.screenHeight = screen->size().height();
    }
    return resources;
}

} // namespace

int iconSizeFor(int dpiY) {
    // 179 DPI still gives 16, 180 gives 32.
    return dpiY < DENSE_SCREEN_DPI ? 16 : 32;
}

PaneFontDescriptions paneFontDescriptionsFor(int dpiY) {
    if (dpiY < DENSE_SCREEN_DPI) {
        return {describe(8, 400, dpiY), describe(9, 400, dpiY)};
    }
    // Dense screens get fewer points but bold type: at 192 DPI, 6 points make 16 pixels and 8
    // points make 21.
    return {describe(6, 700, dpiY), describe(8, 700, dpiY)};
}

QFont paneFont(const FontDescription& description) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setFixedPitch(true);
    // A negative height asks for the characters' own height in pixels.
    font.setPixelSize(description.height < 0 ? -description.height
                                             : (description.height > 0 ? description.height : 12));
    font.setWeight(description.weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}

const DisplayResources& displayResources() {
    static const DisplayResources resources = createDisplayResources();
    return resources;
}

} // namespace tav
