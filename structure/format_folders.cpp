/*
 * Finds the format definitions on disk and picks the one that fits a file. formatFolders gives the
 * places to look, formatSignatures walks them and keeps the extensions and leading bytes of the
 * definitions that load, and fittingFormat compares those with a file's name and first bytes.
 * Order carries the preference: folders as listed, paths sorted within a folder, and the earlier
 * entry wins where nothing else decides. What was read stays in a map shared by the whole process
 * under a mutex, so a later call loads a definition again only when its time or size has changed.
 */
#include "structure/format_folders.h"

#include "source/user_folders.h"
#include "structure/ksy_loader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

namespace tav {

namespace {

std::string lowered(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values, which a plain char can hold for bytes above
        // 127, so the cast comes first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Signatures by file, kept while the file keeps its time and size, so that
// each open does not read every definition again.
struct KnownSignature {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    // False is remembered too, so a definition that fails to load is not tried again until its
    // file changes.
    bool loads = false;
    FormatSignature signature;
};

std::mutex knownMutex;
std::map<std::string, KnownSignature> known;

} // namespace

std::vector<std::string> formatFolders() {
    std::vector<std::string> folders;
    const std::string data = baseFolder("XDG_DATA_HOME", "/.local/share");
    if (!data.empty()) {
        folders.push_back(data + "/tav/formats");
    }
    folders.emplace_back("/usr/share/tav/formats");
    return folders;
}

std::vector<FormatSignature> formatSignatures(const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::vector<FormatSignature> result;
    for (const std::string& folder : folders) {
        std::error_code error;
        std::vector<std::string> paths;
        // A folder that does not exist sets error, so the loop never starts and the folder adds
        // nothing.
        for (fs::recursive_directory_iterator
                 it(folder, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".ksy" && it->is_regular_file(error)) {
                paths.push_back(it->path().string());
            }
        }
        // Directory order is unspecified; sorting keeps the winner of a tie the same from run to
        // run.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            const auto time = fs::last_write_time(path, error);
            const auto size = fs::file_size(path, error);
            // Held through the load as well, because entry is a reference into the map and is
            // filled in piece by piece.
            std::lock_guard lock(knownMutex);
            KnownSignature& entry = known[path];
            // An empty path marks an entry that the lookup above has just created.
            if (entry.signature.path.empty() || entry.time != time || entry.size != size) {
                entry.time = time;
                entry.size = size;
                entry.signature = {path, {}, {}};
                const DefinitionLoad load = loadFormatDefinition(path, folders);
                entry.loads = load.loaded();
                if (entry.loads) {
                    entry.signature.extensions = load.definition->fileExtensions;
                    const auto& sequence = load.definition->root->sequence;
                    // A first field with a condition may be absent from the data, so its contents
                    // cannot identify a file.
                    if (!sequence.empty() && sequence.front().contents && !sequence.front().condition) {
                        entry.signature.magic = *sequence.front().contents;
                    }
                }
            }
            if (entry.loads) {
                result.push_back(entry.signature);
            }
        }
    }
    return result;
}

std::string fittingFormat(const std::vector<FormatSignature>& formats, const std::string& fileName,
                          const ByteSource& data) {
    const std::string name = lowered(std::filesystem::path(fileName).filename().string());
    const auto extensionFits = [&](const FormatSignature& format) {
        return std::any_of(format.extensions.begin(), format.extensions.end(),
                           [&](const std::string& extension) {
                               std::string ending = ".";
                               ending += lowered(extension);
                               // For "photo.PNG" and "png" the last 4 characters of "photo.png"
                               // are compared with ".png". The name must be longer than the
                               // ending, so a file called just ".png" does not fit.
                               return name.size() > ending.size() &&
                                      name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
                           });
    };
    std::vector<Byte> first(64);
    // Cut to what was really read, so that a short file does not match a magic through the
    // buffer's zeros.
    first.resize(static_cast<std::size_t>(data.read(0, first.size(), first.data())));
    const auto magicFits = [&](const FormatSignature& format) {
        return !format.magic.empty() && format.magic.size() <= first.size() &&
               std::equal(format.magic.begin(), format.magic.end(), first.begin());
    };
    // The longest magic that fits wins (a file starting "PK\3\4" over one
    // starting "PK"); among equal ones the one whose extension fits too.
    const FormatSignature* best = nullptr;
    for (const FormatSignature& format : formats) {
        if (!magicFits(format)) {
            continue;
        }
        if (best == nullptr || format.magic.size() > best->magic.size() ||
            (format.magic.size() == best->magic.size() && !extensionFits(*best) && extensionFits(format))) {
            best = &format;
        }
    }
    if (best != nullptr) {
        return best->path;
    }
    // Reached only when no magic fits; the first extension match wins.
    for (const FormatSignature& format : formats) {
        if (extensionFits(format)) {
            return format.path;
        }
    }
    return "";
}

} // namespace tav
