/*
 * Turns the settings record and its two texts into the lines of the settings file and puts them at
 * a given path. The whole text is built in memory first and then handed to replaceFileText in one
 * call. Each line is a padded key, "= " and a value, and the keys must contain the names the
 * reader searches for. The reader has no entry for "Program" and "Version", so it passes over
 * those two lines.
 */
#include "settings/settings.h"
#include "settings/replace_file.h"
#include "source/utf_text.h"
#include "source/version.h"

#include <cstdio>
#include <string_view>

namespace tav {

namespace {

// Lines up the "=" signs: "Rotate Screen" has 13 characters and gets 4 spaces. A key of 17 or more
// gets none.
constexpr std::size_t KEY_WIDTH = 17;

void appendLine(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out.append(key.size() < KEY_WIDTH ? KEY_WIDTH - key.size() : 0, ' ');
    // The reader drops exactly one space after "=", so a path that begins with a space of its own
    // keeps it.
    out.append("= ");
    out.append(value);
    out.push_back('\n');
}

void appendNumber(std::string& out, std::string_view key, std::int32_t value) {
    appendLine(out, key, std::to_string(static_cast<std::uint32_t>(value)));
}

void appendColors(std::string& out, std::string_view key,
                  const std::array<ColorRef, COLOR_SLOT_COUNT>& colors) {
    std::string value;
    for (std::size_t slot = 0; slot < colors.size(); ++slot) {
        // Six digits are the least, not the most: a value above 0xFFFFFF takes up to eight, which
        // fit here with the terminator.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(colors[slot]));
        if (slot > 0) {
            value.push_back(' ');
        }
        value.append(digits);
    }
    appendLine(out, key, value);
}

// A text that would not come back as it went out (a line feed would end
// the line and start another, a terminator would end the text) is written
// empty: a cut path names another file.
std::string_view safeText(std::string_view text) {
    // The explicit length 2 is needed, as a view made from the bare literal would end at its
    // leading NUL and search for nothing.
    return text.find_first_of(std::string_view("\0\n", 2)) == std::string_view::npos ? text
                                                                                     : std::string_view();
}

std::u16string_view cappedInput(std::u16string_view text) {
    // Keep a surrogate pair whole or leave it out.
    return text.substr(0, wholeCharacterUnits(text, LAST_INPUT_CAPACITY));
}

std::string settingsFileText(const Settings& settings, const SettingsTexts& texts) {
    std::string out;
    appendLine(out, "Program", PRODUCT_NAME);
    appendLine(out, "Version", PROGRAM_VERSION);
    appendNumber(out, "Rotate Screen", settings.rotateScreen);
    appendNumber(out, "Exit on Close", settings.exitOnClose);
    appendNumber(out, "Draw Gradient", settings.drawGradient);
    appendNumber(out, "Show Grid", settings.showGrid);
    appendNumber(out, "Show Offset", settings.showOffset);
    appendNumber(out, "Show Bytes", settings.showBytes);
    appendNumber(out, "Show Chars", settings.showChars);
    appendNumber(out, "Show Diffs", settings.showDiffs);
    appendNumber(out, "Show Input", settings.showInput);
    appendNumber(out, "Zoom In", settings.zoomIn);
    appendNumber(out, "View Mode", settings.viewMode);
    appendNumber(out, "Offset Size", settings.offsetSize);
    appendNumber(out, "Word Size", settings.wordSize);
    appendNumber(out, "Base Number", settings.baseNumber);
    appendColors(out, "Back Colors", settings.backColors);
    appendColors(out, "Text Colors", settings.textColors);
    // The cap counts UTF-16 units, as the reader's does, so it is applied before the conversion.
    // The result needs a name because safeText returns a view into it.
    const std::string input = utf16ToUtf8(cappedInput(texts.lastInput));
    appendLine(out, "Last Input", safeText(input));
    appendLine(out, "Last File", safeText(texts.lastFilePath));
    // Each write counts one run in the file, while the record itself stays unchanged. The unsigned
    // addition lets 2147483647 go on to 2147483648, where a signed one would overflow.
    appendNumber(out, "Total Runs",
                 static_cast<std::int32_t>(static_cast<std::uint32_t>(settings.totalRuns) + 1));
    out.push_back('\n');
    return out;
}

} // namespace

bool writeSettings(const std::string& path, const Settings& settings, const SettingsTexts& texts,
                   std::string* error) {
    // A path of exactly PATH_CAPACITY bytes is still accepted. The folder is not created here;
    // writeConfigFolderFile does that before it calls.
    if (path.empty() || path.size() > PATH_CAPACITY) {
        if (error != nullptr) {
            *error =
                path.empty() ? "There is no place for the settings file" : path + ": the path is too long";
        }
        return false;
    }
    return replaceFileText(path, settingsFileText(settings, texts), error);
}

} // namespace tav
