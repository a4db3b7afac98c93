#pragma once
// One row of a chooser's list, as the dialog shows it: up to three column
// texts, what activating it does, and which picture it carries; and the two
// path rules both choosers follow when a row is activated.

#include "source/system_limits.h"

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
    // More than the columns hold, shown over the row (a module's whole path).
    std::string detail;

    friend bool operator==(const ListRow&, const ListRow&) = default;
};

// The longest path a chooser builds, the system's: a step that would make
// it longer is refused, never cut.
inline constexpr std::size_t MAX_PATH_BYTES = LONGEST_PATH;

// Where a ".." row leads: the path cut after its last "/" that is not the
// final character. "/a/b/" gives "/a/", "/a/" gives "/", "bash/Modules/"
// gives "bash/", and a path of one component ("sub/", "bash/") gives "".
[[nodiscard]] inline std::string parentPath(const std::string& path) {
    if (path.size() < 2) {
        return {};
    }
    const std::size_t slash = path.rfind('/', path.size() - 2);
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

} // namespace tav
