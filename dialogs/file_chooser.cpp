#include "dialogs/file_chooser.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace {

bool isFolderEntry(const std::string& folderPath, const dirent& entry) {
    if (entry.d_type == DT_DIR) {
        return true;
    }
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    // A link to a folder can be entered like one; a dangling link is a file.
    struct stat status {};
    std::string path = folderPath + entry.d_name;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Names in the order a person looks for them: letters of either case
// together, ties (names that differ only in case) in byte order.
bool comesBefore(const ListRow& left, const ListRow& right) {
    const std::string& a = left.columns[0];
    const std::string& b = right.columns[0];
    const auto folded = [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte;
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t index = 0; index < common; ++index) {
        if (folded(a[index]) != folded(b[index])) {
            return folded(a[index]) < folded(b[index]);
        }
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The working folder with its "/", or "" when the system cannot say.
std::string workingFolder() {
    std::array<char, MAX_PATH_BYTES + 1> buffer{};
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return {};
    }
    std::string folder = buffer.data();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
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
    // A folder given relative to the working folder (or none) is shown as
    // the whole path, so the header says where the list is and ".." leads
    // out of it.
    if (folder_.empty() || folder_.front() != '/') {
        const std::string working = workingFolder();
        if (!working.empty() && working.size() + folder_.size() <= MAX_PATH_BYTES) {
            folder_ = working + folder_;
        }
    }
    fillFolderList();
}

void FileChooser::fillFolderList() {
    rows_.clear();
    if (!folder_.empty() && folder_ != "/") {
        rows_.push_back(ListRow{{"..", "", ""}, ITEM_UP, IMAGE_FOLDER, {}});
    }

    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder_.empty() ? "." : folder_.c_str()),
                                                  ::closedir);
    if (!directory) {
        return;
    }
    std::vector<ListRow> folders;
    std::vector<ListRow> files;
    while (dirent* entry = ::readdir(directory.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue; // the ".." row is the chooser's own
        }
        if (isFolderEntry(folder_, *entry)) {
            folders.push_back(ListRow{{std::move(name), "", ""}, ITEM_FOLDER, IMAGE_FOLDER, {}});
        } else {
            files.push_back(ListRow{{std::move(name), "", ""}, ITEM_FILE, IMAGE_DOCUMENT, {}});
        }
    }
    // The system lists entries in no useful order: folders come first,
    // each group sorted by name.
    std::sort(folders.begin(), folders.end(), comesBefore);
    std::sort(files.begin(), files.end(), comesBefore);
    rows_.insert(rows_.end(), folders.begin(), folders.end());
    rows_.insert(rows_.end(), files.begin(), files.end());
}

bool FileChooser::activate(std::size_t index) {
    if (index >= rows_.size()) {
        return false;
    }
    const ListRow row = rows_[index]; // a copy: the refill replaces rows_
    switch (row.kind) {
    case ITEM_UP:
        // A relative sub/ goes up to the empty folder, the working directory.
        folder_ = parentPath(folder_);
        fillFolderList();
        return true;
    case ITEM_FOLDER:
        if (folder_.size() + row.columns[0].size() + 1 > MAX_PATH_BYTES) {
            return false;
        }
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
    if (!name_.empty() && name_.front() == '/') {
        return name_.size() > MAX_PATH_BYTES ? folder_ : name_;
    }
    if (name_.empty() || folder_.size() + name_.size() > MAX_PATH_BYTES) {
        return folder_;
    }
    return folder_ + name_;
}

} // namespace tav
