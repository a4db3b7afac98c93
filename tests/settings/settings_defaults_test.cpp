/*
 * Checks the values a settings record gets when no file has been read, and how a region's class
 * picks its colours. applySettingsDefaults fills a record in place and takes a major version for
 * the grid default. classSlotFor turns a class into two indexes, and the last test follows them
 * into the default colour arrays, so slot numbers and array order have to change together.
 */
#include "settings/settings.h"
#include "tests/settings/settings_test_support.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(SettingsDefaults, FillTheRecordAndLeaveTheFieldsWithoutDefault) {
    Settings settings;
    // The call must hand these three fields back as it found them; 7, 1 and 41 are set so that a 0
    // written over them would show.
    settings.rotateScreen = 7;
    settings.showDiffs = 1;
    settings.totalRuns = 41;
    applySettingsDefaults(settings, 5);
    Settings expected;
    expected.rotateScreen = 7;
    expected.showDiffs = 1;
    expected.totalRuns = 41;
    expected.drawGradient = 1;
    expected.exitOnClose = 1;
    expected.showGrid = 1;
    expected.showOffset = 1;
    expected.showBytes = 1;
    expected.showChars = 1;
    expected.viewMode = 1;
    expected.offsetSize = 2;
    expected.wordSize = 1;
    expected.baseNumber = 16;
    expected.backColors = {0xFFFFFF, 0xFFFFFF, 0xF4F4F4, 0x000000, 0xD0E0FF, 0xD0FFFF, 0xFFD0D0};
    expected.textColors = {0xC0C0C0, 0x000000, 0x808080, 0xFFFFFF, 0x000000, 0x000000, 0x000000};
    EXPECT_EQ(settings, expected);
}

TEST(SettingsDefaults, GridFromVersionFiveOn) {
    // The largest version guards against a signed comparison, in which 0xFFFFFFFF would count as
    // -1 and turn the grid off.
    const struct {
        unsigned version;
        std::int32_t showGrid;
    } cases[] = {{0, 0}, {4, 0}, {5, 1}, {6, 1}, {0xFFFFFFFF, 1}};
    for (const auto& versionCase : cases) {
        SCOPED_TRACE(versionCase.version);
        Settings settings;
        // 9 is neither outcome, so the call has to write the field for old versions as well:
        // version 4 must turn 9 into 0, version 5 into 1.
        settings.showGrid = 9;
        applySettingsDefaults(settings, versionCase.version);
        EXPECT_EQ(settings.showGrid, versionCase.showGrid);
    }
}

TEST(SettingsDefaults, ViewFlagsInCommandOrder) {
    Settings settings;
    for (int index = 0; index < VIEW_FLAG_COUNT; ++index) {
        // viewFlag returns a reference, so writing through the index changes the named field; a
        // different number per index makes two swapped flags visible.
        settings.viewFlag(index) = index + 10;
    }
    EXPECT_EQ(settings.showOffset, 10);
    EXPECT_EQ(settings.showBytes, 11);
    EXPECT_EQ(settings.showChars, 12);
    EXPECT_EQ(settings.showDiffs, 13);
    EXPECT_EQ(settings.showInput, 14);
    EXPECT_EQ(settings.zoomIn, 15);
    EXPECT_EQ(settings.rotateScreen, 0);
    EXPECT_EQ(settings.viewMode, 0);
    // The const overload must follow the same order as the one written through above.
    const Settings& constant = settings;
    EXPECT_EQ(constant.viewFlag(5), 15);
}

TEST(SettingsDefaults, ClassSlots) {
    // Class 5 lies past the last known class and falls back to the plain slots 1 and 2; slot 0
    // belongs to none of these classes.
    const struct {
        std::uint32_t regionClass;
        int hexSlot;
        int charSlot;
    } cases[] = {{0, 1, 2}, {1, 3, 3}, {2, 4, 4}, {3, 5, 5}, {4, 6, 6}, {5, 1, 2}};
    for (const auto& slotCase : cases) {
        SCOPED_TRACE(slotCase.regionClass);
        EXPECT_EQ(classSlotFor(slotCase.regionClass).hexSlot, slotCase.hexSlot);
        EXPECT_EQ(classSlotFor(slotCase.regionClass).charSlot, slotCase.charSlot);
    }
}

// What the slots mean with the default colours: the background and text
// colour of a class's hex cells and of its character cells.
TEST(SettingsDefaults, EachRegionClassShowsInItsDefaultColours) {
    const Settings settings = defaultSettings();
    const struct {
        const char* name;
        std::uint32_t regionClass;
        std::uint32_t hexBack, hexText, charBack, charText;
    } cases[] = {
        {"plain: black on white, the characters grey on a lighter grey", 0, 0xFFFFFF, 0x000000, 0xF4F4F4,
         0x808080},
        {"selected: white on black in both columns", 1, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF},
        {"patched: on light blue", 2, 0xD0E0FF, 0x000000, 0xD0E0FF, 0x000000},
        {"differing: on light cyan", 3, 0xD0FFFF, 0x000000, 0xD0FFFF, 0x000000},
        {"bookmarked: on light red", 4, 0xFFD0D0, 0x000000, 0xFFD0D0, 0x000000},
        {"an unknown class is plain", 9, 0xFFFFFF, 0x000000, 0xF4F4F4, 0x808080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClassSlot slot = classSlotFor(c.regionClass);
        EXPECT_EQ(settings.backColors[static_cast<std::size_t>(slot.hexSlot)], c.hexBack);
        EXPECT_EQ(settings.textColors[static_cast<std::size_t>(slot.hexSlot)], c.hexText);
        EXPECT_EQ(settings.backColors[static_cast<std::size_t>(slot.charSlot)], c.charBack);
        EXPECT_EQ(settings.textColors[static_cast<std::size_t>(slot.charSlot)], c.charText);
    }
}

} // namespace
} // namespace tav
