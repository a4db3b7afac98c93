#include "dialogs/file_chooser.h"

#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace tav {

namespace {

bool isFolderEntry(const std::string& folderPath, const dirent& entry) {
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    // A link to a folder can be entered like one; a dangling link is a file.
    struct stat status {};
    std::string path = folderPath + entry.d_name;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::array<std::string, 4> suggestedFileNames(const std::tm& localTime) {
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%d.%02d.%02d %02d-%02d-%02d.bin", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    return {"01.bin", "02.bin", "03.bin", stamp};
}

std::array<std::string, 4> suggestedFileNames() {
    std::time_t now = std::time(nullptr);
    std::tm localTime{};
    ::localtime_r(&now, &localTime);
    return suggestedFileNames(localTime);
}

FileChooser::FileChooser(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        name_ = path;
    } else {
        folder_ = path.substr(0, slash + 1);
        name_ = path.substr(slash + 1);
    }
    fillFolderList();
}

void FileChooser::fillFolderList() {
    rows_.clear();
    if (!folder_.empty() && folder_ != "/")
        rows_.push_back(ListRow{{"..", "", ""}, ITEM_UP, IMAGE_FOLDER});

    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder_.empty() ? "." : folder_.c_str()),
                                                  ::closedir);
    if (!directory)
        return;
    while (dirent* entry = ::readdir(directory.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue; // the ".." row is the chooser's own
        if (isFolderEntry(folder_, *entry)) {
            // Inserted after the first row, which reverses the folders'
            // order; at the root the first entry enumerated stays on top.
            auto position = rows_.begin() + (rows_.empty() ? 0 : 1);
            rows_.insert(position, ListRow{{std::move(name), "", ""}, ITEM_FOLDER, IMAGE_FOLDER});
        } else {
            rows_.push_back(ListRow{{std::move(name), "", ""}, ITEM_FILE, IMAGE_DOCUMENT});
        }
    }
}

bool FileChooser::activate(std::size_t index) {
    if (index >= rows_.size())
        return false;
    const ListRow row = rows_[index]; // a copy: the refill replaces rows_
    switch (row.kind) {
    case ITEM_UP:
        // A relative sub/ goes up to the empty folder, the working directory.
        folder_ = parentPath(folder_);
        fillFolderList();
        return true;
    case ITEM_FOLDER:
        if (folder_.size() + row.columns[0].size() + 1 > MAX_PATH_BYTES)
            return false;
        folder_ += row.columns[0];
        folder_ += '/';
        fillFolderList();
        return true;
    case ITEM_FILE:
        name_ = row.columns[0];
        return true;
    }
    return false;
}

std::string FileChooser::result() const {
    // A name typed as a whole path stands for itself: joined to the folder
    // it would name a file under it ("/tmp//tmp/x.bin"), not the one typed.
    if (!name_.empty() && name_.front() == '/')
        return name_.size() > MAX_PATH_BYTES ? folder_ : name_;
    if (name_.empty() || folder_.size() + name_.size() > MAX_PATH_BYTES)
        return folder_;
    return folder_ + name_;
}

} // namespace tav
