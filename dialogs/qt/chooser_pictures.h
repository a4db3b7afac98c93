#pragma once
// The two pictures of the choosers' lists: a folder for rows that open
// something (and for ".."), a document for leaves.

#include <QIcon>

namespace tav {

struct ChooserPictures {
    QIcon folder;
    QIcon document;
    int iconSize = 16; // pixels; also the unit of the process explorer's column widths
};

// Fills what pictures leaves empty: the desktop's icon theme ("folder",
// "text-x-generic") first, the style's standard pictures where the theme
// has none. An iconSize below 1 becomes 16.
[[nodiscard]] ChooserPictures completedChooserPictures(ChooserPictures pictures);

// The picture of a row by its image index (IMAGE_FOLDER or IMAGE_DOCUMENT).
[[nodiscard]] const QIcon& chooserPicture(const ChooserPictures& pictures, int image);

} // namespace tav
