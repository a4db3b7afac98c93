/*
 * Keeps small named values in memory and moves them to and from a text file of "key = value"
 * lines. StateValues holds the entries in file order, and its set method is the one gate through
 * which they enter, both from callers and from the parser. Because of that, writeStateFile can
 * write entries without checking or escaping them. storeStateValue joins the steps: read, set,
 * write back.
 */
#include "settings/state_file.h"

#include "settings/blank_trim.h"
#include "settings/replace_file.h"
#include "source/file_paths.h"
#include "source/user_folders.h"

#include <fstream>

namespace tav {

namespace {

constexpr std::size_t LARGEST_READ = std::size_t{1} << 20;
constexpr const char* STATE_FILE_NAME = "state";

// The "\r" and the blanks at the ends matter because the parser trims both sides of a line. The
// length 3 keeps the NUL in the search set.
bool readsBack(std::string_view text) {
    return text.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos &&
           trimBlanks(text) == text;
}

} // namespace

std::optional<std::string> StateValues::value(std::string_view key) const {
    for (const auto& [entryKey, entryValue] : entries_) {
        if (entryKey == key) {
            return entryValue;
        }
    }
    return std::nullopt;
}

bool StateValues::set(std::string_view key, std::string_view value) {
    // Only the key is barred from holding '=', since the parser splits at the first one: "a = b=c"
    // gives the key "a" and the value "b=c".
    if (key.empty() || key.find('=') != std::string_view::npos || !readsBack(key) || !readsBack(value)) {
        return false;
    }
    for (auto& [entryKey, entryValue] : entries_) {
        if (entryKey == key) {
            entryValue = value;
            return true;
        }
    }
    entries_.emplace_back(key, value);
    return true;
}

std::string defaultStateFilePath() {
    const std::string folder = stateFolder();
    return folder.empty() ? std::string() : folder + "/" + STATE_FILE_NAME;
}

StateValues readStateFile(const std::string& path) {
    StateValues values;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return values;
    }
    std::string text(LARGEST_READ, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the limit ends the read early, and gcount tells how many bytes arrived.
    // Without the resize, the rest would be parsed as NULs.
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || line.find('\0') != std::string_view::npos) {
            continue;
        }
        // A refusal just drops the line, as with " = x", whose key is empty. A repeated key keeps
        // its first position but takes the later value.
        values.set(trimBlanks(line.substr(0, equals)), trimBlanks(line.substr(equals + 1)));
    }
    return values;
}

bool writeStateFile(const std::string& path, const StateValues& values) {
    if (path.empty() || !createPrivateFolder(folderOf(path))) {
        return false;
    }
    std::string text;
    for (const auto& [key, value] : values.entries()) {
        text.append(key).append(" = ").append(value).append("\n");
    }
    return replaceFileText(path, text);
}

bool storeStateValue(const std::string& path, std::string_view key, std::string_view value) {
    StateValues values = readStateFile(path);
    // A refused key or value stops before the write, so the file stays as it was.
    return values.set(key, value) && writeStateFile(path, values);
}

} // namespace tav
