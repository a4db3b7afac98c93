// Not a test of behaviour: with TAV_SCREENSHOT set to a path, writes a
// picture of the main window for the documentation there (upper pane: an
// ELF program; lower pane: a patched copy, with the differences shown).
#include "commands/commands.h"
#include "tests/qt/window_fixture.h"
#include "tests/support/temporary_folder.h"

#include <QImage>
#include <QCoreApplication>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tav::test {
namespace {

TEST(ScreenshotTool, WritesTheMainWindowWithTwoFiles) {
    const char* target = std::getenv("TAV_SCREENSHOT");
    if (target == nullptr || target[0] == '\0') {
        GTEST_SKIP() << "set TAV_SCREENSHOT to the picture's path to write it";
    }
    std::ifstream program("/usr/bin/ls", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(program)),
                                    std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 0x200U);
    TemporaryFolder folder;
    const std::string original = folder.writeFile("ls", bytes);
    for (const std::size_t offset : {0x18U, 0x19U, 0x45U, 0x46U, 0x47U, 0x7AU}) {
        bytes[offset] ^= 0x5A;
    }
    const std::string copy = folder.writeFile("ls.patched", bytes);

    // Read at start, so the first window is sized for the zoomed font.
    folder.makeFolder("config");
    folder.writeFile("config/tav", "Zoom In = 1\nView Mode = 0\nShow Diffs = 1\nShow Input = 1\n");
    const MainWindowPlaces places = placesIn(folder);
    MainWindow window({original, copy}, places);
    AppState& state = window.state();
    state.upperPane.view().insertBookmark(0x50, 8);
    state.upperPane.view().setSelection(0x18, 8); // the entry point
    window.setInputEditText(u"0x90 0x90");
    state.activePane = &state.lowerPane;
    const Byte patch[4] = {0x90, 0x90, 0xCC, 0xC3};
    state.lowerPane.addPatch(0x60, 4, patch);
    state.lowerPane.view().setSelection(0x64, 1);
    state.activePane = &state.upperPane;
    window.runCommand(Command::ActivateUpperPane);
    window.show();
    ASSERT_TRUE(processEventsUntil([&window] { return window.isVisible(); }));
    window.layoutMainWindow();
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    ASSERT_TRUE(image.save(QString::fromLocal8Bit(target), "PNG"));
    window.shutdown();
}

} // namespace
} // namespace tav::test
