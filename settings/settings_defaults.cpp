/*
 * Gives a settings record its starting values and brings a record filled from a file back to
 * values the program accepts. applySettingsDefaults belongs before reading, since a file may name
 * only some fields, and readSettings runs normaliseSettings after the last line. Both draw on the
 * same constants, so each numeric default must itself pass the checks in normaliseSettings. Tables
 * of member pointers let the switches be reached by index or in a loop.
 */
#include "settings/settings.h"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tav {

namespace {

// The order gives a viewFlag index its meaning: 0 is showOffset and 5 is zoomIn.
constexpr std::array<std::int32_t Settings::*, VIEW_FLAG_COUNT> viewFlagFields{
    &Settings::showOffset, &Settings::showBytes, &Settings::showChars,
    &Settings::showDiffs,  &Settings::showInput, &Settings::zoomIn,
};

// The fields normaliseSettings clamps. A new switch must be added here too, or a 7 read from the
// file would stay 7.
constexpr std::array<std::int32_t Settings::*, VIEW_FLAG_COUNT + 4> switchFields{
    &Settings::rotateScreen, &Settings::drawGradient, &Settings::exitOnClose, &Settings::showGrid,
    &Settings::showOffset,   &Settings::showBytes,    &Settings::showChars,   &Settings::showDiffs,
    &Settings::showInput,    &Settings::zoomIn,
};

constexpr std::array<ColorRef, COLOR_SLOT_COUNT> defaultBackColors{0xFFFFFF, 0xFFFFFF, 0xF4F4F4, 0x000000,
                                                                   0xD0E0FF, 0xD0FFFF, 0xFFD0D0};
constexpr std::array<ColorRef, COLOR_SLOT_COUNT> defaultTextColors{0xC0C0C0, 0x000000, 0x808080, 0xFFFFFF,
                                                                   0x000000, 0x000000, 0x000000};

constexpr std::int32_t defaultViewMode = 1;
constexpr std::int32_t defaultOffsetSize = 2;
constexpr std::int32_t defaultWordSize = 1;
constexpr std::int32_t defaultBaseNumber = 16;

int viewFlagIndex(int index) {
    // An index outside the table becomes 0, so viewFlag(-1) reaches showOffset instead of running
    // past the array.
    return index >= 0 && index < VIEW_FLAG_COUNT ? index : 0;
}

} // namespace

std::int32_t& Settings::viewFlag(int index) {
    return this->*viewFlagFields[viewFlagIndex(index)];
}

std::int32_t Settings::viewFlag(int index) const {
    return this->*viewFlagFields[viewFlagIndex(index)];
}

unsigned osMajorVersion() {
    utsname names{};
    if (uname(&names) != 0) {
        // With 0 applySettingsDefaults leaves the grid off.
        return 0;
    }
    // "6.1.0-18-amd64": the number before the first dot.
    return static_cast<unsigned>(std::strtoul(names.release, nullptr, 10));
}

// Fields not assigned here, such as rotateScreen and zoomIn, keep what the record already holds.
void applySettingsDefaults(Settings& settings, unsigned osMajorVersion) {
    settings.backColors = defaultBackColors;
    settings.textColors = defaultTextColors;
    settings.drawGradient = 1;
    settings.exitOnClose = 1;
    settings.showGrid = osMajorVersion >= 5 ? 1 : 0;
    settings.showOffset = 1;
    settings.showBytes = 1;
    settings.showChars = 1;
    settings.viewMode = defaultViewMode;
    settings.offsetSize = defaultOffsetSize;
    settings.wordSize = defaultWordSize;
    settings.baseNumber = defaultBaseNumber;
}

void normaliseSettings(Settings& settings) {
    if (settings.wordSize != 1 && settings.wordSize != 2 && settings.wordSize != 4) {
        settings.wordSize = defaultWordSize;
    }
    if (settings.baseNumber != 2 && settings.baseNumber != 8 && settings.baseNumber != 10 &&
        settings.baseNumber != 16) {
        settings.baseNumber = defaultBaseNumber;
    }
    if (settings.viewMode != 0 && settings.viewMode != 1) {
        settings.viewMode = defaultViewMode;
    }
    // A size out of range takes the default, not the nearest end: 9 becomes 2, not 8.
    if (settings.offsetSize < 2 || settings.offsetSize > 8) {
        settings.offsetSize = defaultOffsetSize;
    }
    // The switches are 0 (off) or 1 (on): a value past either end is
    // clamped to it, so that it is written back as a switch again.
    for (std::int32_t Settings::*field : switchFields) {
        // This must come before the next check, which looks for exact zeros: showBytes -1 with
        // showChars 0 first becomes 0 and 0, and then both are turned on.
        settings.*field = std::clamp(settings.*field, 0, 1);
    }
    // A pane with neither column would have no cell to show or hit.
    if (settings.showBytes == 0 && settings.showChars == 0) {
        settings.showBytes = 1;
        settings.showChars = 1;
    }
}

} // namespace tav
