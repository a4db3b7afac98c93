// The settings file the window reads at start and writes at shutdown.
#include "window/qt/main_window.h"
#include "window/qt/static_controls.h"
#include "tests/qt/window_fixture.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace tav::test {
namespace {

// Checks the settings round trip by running a real main window in a temporary folder and comparing
// the text left on disk. The first test supplies config/tav and expects that same file rewritten
// in full; the second supplies no file and expects beside/config.txt instead. In both, the window
// is shut down and destroyed before the file is read, while the folder outlives it.
std::string text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(SettingsFileTest, ShutdownWritesBackWhatStartUpRead) {
    TemporaryFolder folder;
    const std::string upperPath = folder.writeFile("data.bin", countingBytes(0x12000));
    folder.makeFolder("config");
    // The spacing is mixed on purpose to be read: "Zoom In=1" has no blanks round its sign, yet it
    // comes back padded like the rest.
    folder.writeFile("config/tav", "Show Diffs = 1\n"
                                   "Word Size = 2\n"
                                   "Zoom In=1\n"
                                   "Last Input = 0x41 \"B\"\n"
                                   "Last File = /tmp/some file\n"
                                   "Total Runs = 41\n");
    const MainWindowPlaces places = placesIn(folder);
    {
        MainWindow window({upperPath}, places);
        EXPECT_EQ(window.inputEditText(), u"0x41 \"B\"");
        // The path from the settings stands although another file was opened by argument, and it
        // is written back unchanged.
        EXPECT_EQ(window.state().lastFilePath, "/tmp/some file");
        window.shutdown();
    }
    // The whole text is compared, so key order, the padding to a common column and the closing
    // blank line all count. Keys absent from the input appear with defaults, and Total Runs goes
    // from 41 to 42.
    const std::string expected = "Program          = Tav\n"
                                 "Version          = 1.4\n"
                                 "Rotate Screen    = 0\n"
                                 "Exit on Close    = 1\n"
                                 "Draw Gradient    = 1\n"
                                 "Show Grid        = 1\n"
                                 "Show Offset      = 1\n"
                                 "Show Bytes       = 1\n"
                                 "Show Chars       = 1\n"
                                 "Show Diffs       = 1\n"
                                 "Show Input       = 0\n"
                                 "Zoom In          = 1\n"
                                 "View Mode        = 1\n"
                                 "Offset Size      = 3\n" // the refresh after opening 0x12000 bytes
                                 "Word Size        = 2\n"
                                 "Base Number      = 16\n"
                                 "Back Colors      = FFFFFF FFFFFF F4F4F4 000000 D0E0FF D0FFFF FFD0D0\n"
                                 "Text Colors      = C0C0C0 000000 808080 FFFFFF 000000 000000 000000\n"
                                 "Last Input       = 0x41 \"B\"\n"
                                 "Last File        = /tmp/some file\n"
                                 "Total Runs       = 42\n"
                                 "\n";
    EXPECT_EQ(text(folder.readFile("config/tav")), expected);
    EXPECT_FALSE(folder.exists("beside/config.txt"));
}

TEST(SettingsFileTest, WithoutAnyFileTheDefaultsGoBesideTheProgram) {
    TemporaryFolder folder;
    // Only beside is made, not config, which is what separates this case from the one above.
    folder.makeFolder("beside");
    const MainWindowPlaces places = placesIn(folder);
    {
        MainWindow window({}, places);
        EXPECT_EQ(window.title(PaneSlot::Upper)->text(), QStringLiteral("noname"));
        window.shutdown();
    }
    const std::string written = text(folder.readFile("beside/config.txt"));
    // With no earlier count to read, this run is the first.
    EXPECT_NE(written.find("Total Runs       = 1\n"), std::string::npos);
    EXPECT_NE(written.find("Offset Size      = 2\n"), std::string::npos);
    EXPECT_FALSE(folder.exists("config/tav"));
}

} // namespace
} // namespace tav::test
