// The panes' colour scheme: a pick of View, the desktop's palette followed
// by default, and the state file keeping the pick.
#include "settings/dark_colors.h"
#include "settings/state_file.h"
#include "commands/color_scheme.h"
#include "tests/commands/shell_fixture.h"

#include <gtest/gtest.h>

namespace tav::test {
namespace {

// Checks that a scheme command and the restore at start both end in state.panes.schemeColors,
// which is null for light colours and points at the dark table otherwise. Both go through a real
// file at the path set before each test: a command writes the word that stored() reads back, and
// the restore reads what the test wrote. The last test needs no shell state and measures the dark
// table by itself.
class ColorSchemeTest : public ShellTest {
protected:
    void SetUp() override { state.stateFilePath = folder.pathOf("state/state"); }
    // Reads the file anew on each call, so a check sees what was written and not what the state
    // holds in memory. An empty result equals no word and fails the comparison.
    [[nodiscard]] std::optional<std::string> stored() const {
        return readStateFile(state.stateFilePath).value(COLOR_SCHEME_STATE_KEY);
    }
};

TEST_F(ColorSchemeTest, APickDecidesOverTheDesktopAndIsStored) {
    struct Case {
        Command command;
        bool darkDesktop;
        bool dark;
        const char* word;
    };
    // The state carries over from row to row: the light pick in row three follows a dark desktop
    // in row two, so it has to set the table pointer back to null.
    const Case cases[] = {
        {Command::ColorsFromDesktop, false, false, "desktop"},
        {Command::ColorsFromDesktop, true, true, "desktop"},
        {Command::LightColors, true, false, "light"},
        {Command::LightColors, false, false, "light"},
        {Command::DarkColors, false, true, "dark"},
        {Command::DarkColors, true, true, "dark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.word << (c.darkDesktop ? " on a dark desktop" : " on a light one"));
        ui.darkDesktop = c.darkDesktop;
        // Cleared for each row, because the comparison with a one-element vector also demands that
        // the window is told exactly once, even in row four, where light follows light.
        ui.darkColors.clear();
        EXPECT_EQ(run(c.command), 1);
        EXPECT_EQ(ui.darkColors, std::vector<bool>{c.dark});
        // Compared by address: the panes must point at the shared dark table itself, not at a
        // copy.
        EXPECT_EQ(state.panes.schemeColors, c.dark ? &darkColorTable() : nullptr);
        EXPECT_EQ(stored(), c.word);
        EXPECT_TRUE(commandRow(c.command).checked(state));
    }
    // The settings' own colours, the light scheme, are never touched.
    AppState fresh;
    applySettingsDefaults(fresh.settings, 6);
    // The cast limits the comparison to the colours. The last row picked dark, so dark colours
    // written into the settings would show here.
    EXPECT_EQ(static_cast<const ColorTable&>(state.settings), static_cast<const ColorTable&>(fresh.settings));
}

TEST_F(ColorSchemeTest, TheStartTakesTheStoredPickAndFollowsTheDesktopElse) {
    struct Case {
        const char* name;
        const char* stored; // null: no line
        ColorScheme scheme;
    };
    const Case cases[] = {
        {"dark", "dark", ColorScheme::Dark},          {"light", "light", ColorScheme::Light},
        {"desktop", "desktop", ColorScheme::Desktop}, {"junk", "purple", ColorScheme::Desktop},
        {"no line", nullptr, ColorScheme::Desktop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateValues values;
        if (c.stored != nullptr) {
            ASSERT_TRUE(values.set(COLOR_SCHEME_STATE_KEY, c.stored));
        }
        ASSERT_TRUE(writeStateFile(state.stateFilePath, values));
        // Starting from Light makes the junk and missing words prove that the restore sets Desktop
        // and does not just leave the old value.
        state.colorScheme = ColorScheme::Light;
        ui.darkDesktop = true;
        restoreColorScheme(state, ui);
        EXPECT_EQ(state.colorScheme, c.scheme);
        // With the desktop dark, both Dark and Desktop need a table, so Light alone leaves the
        // pointer null.
        EXPECT_EQ(state.panes.schemeColors != nullptr, c.scheme != ColorScheme::Light);
    }
}

// Each slot's text stands out from its background in the dark table.
TEST(DarkColors, EverySlotsTextContrastsWithItsBackground) {
    // Weighs the raw bytes, lowest byte as red, to a value from 0 to 255; 0x0000FF gives 0.2126 *
    // 255, about 54.
    const auto luminance = [](ColorRef color) {
        return 0.2126 * (color & 0xFF) + 0.7152 * ((color >> 8) & 0xFF) + 0.0722 * ((color >> 16) & 0xFF);
    };
    const ColorTable& dark = darkColorTable();
    for (int slot = 0; slot < COLOR_SLOT_COUNT; ++slot) {
        SCOPED_TRACE(slot);
        const auto at = static_cast<std::size_t>(slot);
        EXPECT_GT(std::abs(luminance(dark.textColors[at]) - luminance(dark.backColors[at])), 80.0);
    }
    // Plain bytes are dark; the marked ones differ from them and from each other.
    EXPECT_LT(luminance(dark.backColors[1]), 64.0);
    for (int a = 4; a < COLOR_SLOT_COUNT; ++a) {
        EXPECT_NE(dark.backColors[static_cast<std::size_t>(a)], dark.backColors[1]);
        // Starting at a + 1 compares each pair once and no slot with itself.
        for (int b = a + 1; b < COLOR_SLOT_COUNT; ++b) {
            EXPECT_NE(dark.backColors[static_cast<std::size_t>(a)],
                      dark.backColors[static_cast<std::size_t>(b)]);
        }
    }
}

} // namespace
} // namespace tav::test
