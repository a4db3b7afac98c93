/*
 * Supplies a ready-made record, saved files in a form that can be searched, and printers for
 * failed comparisons. GoogleTest finds PrintTo by argument-dependent lookup, so both overloads
 * have to stay in the namespace of the types they print. The functions are inline because several
 * test files include this header.
 */
#pragma once
// What the settings tests share: the defaults of a current kernel, a saved
// file as text, and readable failure output for the record and its texts.

#include "settings/settings.h"
#include "tests/support/temporary_folder.h"

#include <ostream>
#include <string>
#include <vector>

namespace tav {

// The defaults as on a current kernel (major version 6).
inline Settings defaultSettings() {
    Settings settings;
    // 6 lies above 5, the version from which the grid is on, so showGrid is 1 here.
    applySettingsDefaults(settings, 6);
    return settings;
}

inline std::string fileText(const test::TemporaryFolder& folder, const std::string& name) {
    const std::vector<std::uint8_t> bytes = folder.readFile(name);
    return {bytes.begin(), bytes.end()};
}

inline void PrintTo(const Settings& settings, std::ostream* out) {
    *out << "{rotateScreen " << settings.rotateScreen << ", drawGradient " << settings.drawGradient
         << ", exitOnClose " << settings.exitOnClose << ", showGrid " << settings.showGrid << ", view flags";
    for (int index = 0; index < VIEW_FLAG_COUNT; ++index) {
        *out << ' ' << settings.viewFlag(index);
    }
    *out << ", viewMode " << settings.viewMode << ", offsetSize " << settings.offsetSize << ", wordSize "
         << settings.wordSize << ", baseNumber " << settings.baseNumber << ", totalRuns "
         << settings.totalRuns << std::hex << ", backColors";
    // std::hex stays in force on the stream for both colour lists, so decimal has to be restored
    // before the function returns.
    for (const ColorRef color : settings.backColors) {
        *out << ' ' << color;
    }
    *out << ", textColors";
    for (const ColorRef color : settings.textColors) {
        *out << ' ' << color;
    }
    *out << std::dec << '}';
}

inline void PrintTo(const SettingsTexts& texts, std::ostream* out) {
    *out << "{lastInput \"";
    for (const char16_t unit : texts.lastInput) {
        if (unit >= 0x20 && unit < 0x7F) {
            *out << static_cast<char>(unit);
        } else {
            *out << "\\u" << std::hex << static_cast<unsigned>(unit) << std::dec;
        }
    }
    *out << "\" (" << texts.lastInput.size() << " units), lastFilePath \"" << texts.lastFilePath.substr(0, 80)
         << (texts.lastFilePath.size() > 80 ? "..." : "") << "\" (" << texts.lastFilePath.size()
         << " bytes)}";
}

} // namespace tav
