#pragma once
// The file chooser without its window: the folder listed, its rows, the name
// in the edit field, the four suggested names and the joined result.
//
// Folders end with "/" ("/" is the root) and are whole paths: a path without
// a folder, or with one relative to the working folder, opens in the working
// folder spelled out.

#include "dialogs/list_row.h"

#include <array>
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace tav {

// The four names the name box proposes, the last one from localTime
// ("2024.03.07 14-05-09.bin").
[[nodiscard]] std::array<std::string, 4> suggestedFileNames(const std::tm& localTime);
// The same for the moment of the call.
[[nodiscard]] std::array<std::string, 4> suggestedFileNames();

class FileChooser {
public:
    // The opening: path (folder and name) splits at its last "/" into the
    // folder, keeping its "/", and the name; a path without "/" is all name.
    // A folder that is not a whole path is taken in the working folder. Then
    // the folder is listed.
    explicit FileChooser(const std::string& path);

    // Lists the folder again: "..", then its folders, then its files, each
    // sorted by name with letters of either case together. The root has no
    // ".." row; a folder that cannot be read shows only "..".
    void fillFolderList();
    // ".." goes up and refills, a folder row enters it and refills, a file
    // row becomes the name. Returns false, changing nothing, for an index
    // past the rows or a folder path that would grow past MAX_PATH_BYTES.
    bool activate(std::size_t index);
    // The edit field changed.
    void setName(std::string name) { name_ = std::move(name); }

    [[nodiscard]] const std::string& folder() const { return folder_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    // The column header shows the folder.
    [[nodiscard]] const std::string& header() const { return folder_; }
    [[nodiscard]] const std::vector<ListRow>& rows() const { return rows_; }
    // The menu bar's OK button is shown only while there is a name.
    [[nodiscard]] bool okVisible() const { return !name_.empty(); }
    // What OK and Cancel alike leave in the caller's path: the folder
    // followed by the name, or the folder alone when the name is empty or
    // the two would exceed MAX_PATH_BYTES. A name that starts with "/" is a
    // whole path typed into the name field and is left as it is.
    [[nodiscard]] std::string result() const;

private:
    std::string folder_;
    std::string name_;
    std::vector<ListRow> rows_;
};

} // namespace tav
