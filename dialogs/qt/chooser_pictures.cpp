/*
 * Supplies the list pictures, filling gaps from the icon theme or the widget style.
 */
#include "dialogs/qt/chooser_pictures.h"

#include "dialogs/list_row.h"

#include <QApplication>
#include <QStyle>

namespace tav {

namespace {

constexpr int DEFAULT_ICON_SIZE = 16;

QIcon themeOrStandard(const char* themeName, QStyle::StandardPixmap standard) {
    // Built on each call, but shown only where the theme lacks the name.
    QIcon fallback =
        QApplication::style() != nullptr ? QApplication::style()->standardIcon(standard) : QIcon();
    return QIcon::fromTheme(QString::fromLatin1(themeName), fallback);
}

} // namespace

ChooserPictures completedChooserPictures(ChooserPictures pictures) {
    if (pictures.folder.isNull()) {
        pictures.folder = themeOrStandard("folder", QStyle::SP_DirIcon);
    }
    if (pictures.document.isNull()) {
        pictures.document = themeOrStandard("text-x-generic", QStyle::SP_FileIcon);
    }
    if (pictures.iconSize < 1) {
        pictures.iconSize = DEFAULT_ICON_SIZE;
    }
    return pictures;
}

const QIcon& chooserPicture(const ChooserPictures& pictures, int image) {
    // An index other than IMAGE_FOLDER gives the document. The reference points into pictures,
    // which must outlive its use.
    return image == IMAGE_FOLDER ? pictures.folder : pictures.document;
}

} // namespace tav
