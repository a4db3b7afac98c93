/*
 * Keeps bookmarks on disk as small text files of "key = value" lines, each named by a hash of the
 * bookmarked file's path. Saving writes the path, the identity and one line a bookmark; loading
 * takes the lines apart again word by word, so both sides must keep to one field order. Loading
 * tries the file named for the path first, then scans the folder for a matching identity. The
 * store's only state is the folder's name, and an empty name turns loading and saving into no-ops.
 */
#include "analysis/bookmark_store.h"

#include "analysis/digest.h"
#include "settings/replace_file.h"
#include "source/user_folders.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tav {

namespace {

constexpr std::string_view STORE_ENDING = ".bookmarks";
// A store file is a few lines a bookmark; anything larger is not one.
constexpr std::streamsize LONGEST_STORE = std::streamsize{16} << 20;

// What one store file yielded. hasIdentity is true only when all five numbers were read, so a
// missing or broken identity line cannot match a file by its default values.
struct StoreFile {
    std::string path;
    FileIdentity identity;
    bool hasIdentity = false;
    std::vector<NamedBookmark> bookmarks;
};

std::string_view trimmedView(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The next blank-separated word of text, which moves past it.
std::string_view nextWord(std::string_view& text) {
    // Drops the blanks the last call left in front, so a run of blanks counts as one. With no
    // words left the result is empty, which the number and colour parsers refuse.
    text = trimmedView(text);
    const auto end = text.find_first_of(" \t");
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    return word;
}

// True only when the whole word is one number that fits: "16" passes, while "16x", an empty word
// and an overflow fail. A failure may still have changed value: "16x" leaves 16 there.
template <typename Number> bool parseNumber(std::string_view word, Number& value, int base = 10) {
    // from_chars takes no 0x prefix, so it is cut off first: "0x1000" is read as "1000", which is
    // 4096.
    if (base == 16 && (word.starts_with("0x") || word.starts_with("0X"))) {
        word.remove_prefix(2);
    }
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return !word.empty() && error == std::errc{} && end == word.data() + word.size();
}

bool parseIdentity(std::string_view text, FileIdentity& identity) {
    // Each nextWord moves text on and && runs left to right, so this must stay the order in which
    // save writes the numbers.
    return parseNumber(nextWord(text), identity.device) && parseNumber(nextWord(text), identity.inode) &&
           parseNumber(nextWord(text), identity.size) &&
           parseNumber(nextWord(text), identity.modifiedSeconds) &&
           parseNumber(nextWord(text), identity.modifiedNanoseconds);
}

bool parseBookmark(std::string_view text, NamedBookmark& bookmark) {
    if (!parseNumber(nextWord(text), bookmark.address, 16) || !parseNumber(nextWord(text), bookmark.length) ||
        !parseColour(nextWord(text), bookmark.colour)) {
        return false;
    }
    // Whatever follows the colour is the name, inner blanks included: "0x1000 16 #FF8000 Boot
    // header" gives address 4096, length 16 and "Boot header".
    bookmark.name = std::string(trimmedView(text));
    return true;
}

std::optional<StoreFile> readStoreFile(const std::string& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    StoreFile store;
    std::string line;
    std::streamsize read = 0;
    while (std::getline(stream, line) && read < LONGEST_STORE) {
        read += static_cast<std::streamsize>(line.size()) + 1;
        // Split at the first equals sign, so a name may hold others.
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string_view key = trimmedView(std::string_view(line).substr(0, equals));
        const std::string_view value = trimmedView(std::string_view(line).substr(equals + 1));
        NamedBookmark bookmark;
        // A repeated path or identity line replaces the earlier one, while bookmarks add up in
        // file order.
        if (key == "path") {
            store.path = std::string(value);
        } else if (key == "identity") {
            store.hasIdentity = parseIdentity(value, store.identity);
        } else if (key == "bookmark" && parseBookmark(value, bookmark)) {
            store.bookmarks.push_back(std::move(bookmark));
        }
    }
    return store;
}

// A name as one line: line breaks and other control characters become blanks.
std::string oneLine(std::string_view name) {
    std::string text(trimmedView(name));
    for (char& c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; the cast keeps UTF-8 names whole.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return text;
}

} // namespace

std::string colourText(std::uint32_t colour) {
    // Room for the sign, six digits and the closing null; the mask below keeps higher bits from
    // adding digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    return text;
}

bool parseColour(std::string_view text, std::uint32_t& colour) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    std::uint32_t value = 0;
    if (text.size() != 6 || !parseNumber(text, value, 16)) {
        return false;
    }
    // Set only once the parse has held, so a refused text leaves colour as it was.
    colour = value;
    return true;
}

BookmarkStore::BookmarkStore(std::string folder) : folder_(std::move(folder)) {}

std::string BookmarkStore::defaultFolder() {
    const std::string state = stateFolder();
    return state.empty() ? std::string() : state + "/bookmarks";
}

std::string BookmarkStore::fileFor(const std::string& path) const {
    // The hash turns a path of any length, slashes included, into 16 hex digits that are the same
    // in every run.
    Digester digester({DigestAlgorithm::Xxh64});
    digester.update(reinterpret_cast<const Byte*>(path.data()), path.size());
    return folder_ + "/" + digester.finish().front() + std::string(STORE_ENDING);
}

std::vector<NamedBookmark> BookmarkStore::load(const std::string& path, const FileIdentity& identity) const {
    if (folder_.empty()) {
        return {};
    }
    // Two paths could share a hash, so the path inside the file decides. The identity is not
    // compared here: a file edited since keeps its bookmarks.
    if (const auto store = readStoreFile(fileFor(path)); store && store->path == path) {
        return store->bookmarks;
    }
    // Not kept under this path: a file kept under another path that is this
    // very file (moved or renamed since) gives its bookmarks.
    DIR* const directory = ::opendir(folder_.c_str());
    if (directory == nullptr) {
        return {};
    }
    std::vector<NamedBookmark> found;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (!name.ends_with(STORE_ENDING)) {
            continue;
        }
        const auto store = readStoreFile(folder_ + "/" + std::string(name));
        if (store && store->hasIdentity && store->identity == identity) {
            // The first match in directory order wins.
            found = store->bookmarks;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

bool BookmarkStore::save(const std::string& path, const FileIdentity& identity,
                         const std::vector<NamedBookmark>& bookmarks) const {
    if (folder_.empty()) {
        return true;
    }
    const std::string file = fileFor(path);
    if (bookmarks.empty()) {
        // Having no store file to remove is success too, since the file is forgotten either way.
        return ::unlink(file.c_str()) == 0 || errno == ENOENT;
    }
    if (!createPrivateFolder(folder_)) {
        return false;
    }
    std::ostringstream text;
    text << "path = " << oneLine(path) << '\n';
    text << "identity = " << identity.device << ' ' << identity.inode << ' ' << identity.size << ' '
         << identity.modifiedSeconds << ' ' << identity.modifiedNanoseconds << '\n';
    for (const NamedBookmark& bookmark : bookmarks) {
        char head[64];
        // Needs at most 41 characters: 0x with 16 digits, a blank, 20 digits, a blank and the
        // closing null.
        std::snprintf(head, sizeof head, "0x%llX %llu ", static_cast<unsigned long long>(bookmark.address),
                      static_cast<unsigned long long>(bookmark.length));
        text << "bookmark = " << head << colourText(bookmark.colour) << ' ' << oneLine(bookmark.name) << '\n';
    }
    return replaceFileText(file, text.str());
}

} // namespace tav
