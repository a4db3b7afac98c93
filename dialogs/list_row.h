#pragma once
// One row of a chooser's list, as the dialog shows it: up to three column
// texts, what activating it does, and which picture it carries.

#include <array>
#include <string>

namespace tav {

// What activating a row does.
enum ItemKind : int {
    ITEM_UP = 0,     // ".." : one level (or folder) up
    ITEM_FOLDER = 1, // opens a further level (or folder)
    ITEM_FILE = 2,   // a leaf: it can only be picked
};

// Pictures of the choosers' image list.
inline constexpr int IMAGE_FOLDER = 0;
inline constexpr int IMAGE_DOCUMENT = 1;

struct ListRow {
    std::array<std::string, 3> columns; // the file chooser uses column 0 only
    ItemKind kind = ITEM_FILE;
    int image = IMAGE_DOCUMENT;

    friend bool operator==(const ListRow&, const ListRow&) = default;
};

// The longest path Linux accepts (PATH_MAX without its terminator). A step
// that would make a chooser's path longer is refused, never cut.
inline constexpr std::size_t MAX_PATH_BYTES = 4095;

} // namespace tav
