/*
 * Checks the settings file from the writing side: its exact text, which values survive a trip
 * through writeSettings and readSettings, and what is on disk after a write that succeeds, is
 * refused or fails. The tests work in temporary folders and look either at the raw text through
 * fileText or at the values read back. The run count needs care in both: the writer stores
 * totalRuns plus one, so the number read back is one higher than the number handed in.
 */
#include "settings/settings.h"
#include "tests/settings/settings_test_support.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <string>

namespace tav {
namespace {

TEST(WriteSettings, WritesTheTwentyTwoLinesOfTheDefaults) {
    test::TemporaryFolder folder;
    const std::string path = folder.pathOf("tav");
    // The defaults stand for zero runs so far and the writer counts the present one, which is why
    // Total Runs comes out as 1.
    ASSERT_TRUE(writeSettings(path, defaultSettings(), {u"0x90 0x90", "/home/user/file.bin"}));
    // The whole text is compared, so the order of the lines, the padding of the names to 17
    // columns and the empty twenty-second line are all part of the format.
    EXPECT_EQ(fileText(folder, "tav"), "Program          = Tav\n"
                                       "Version          = 1.4\n"
                                       "Rotate Screen    = 0\n"
                                       "Exit on Close    = 1\n"
                                       "Draw Gradient    = 1\n"
                                       "Show Grid        = 1\n"
                                       "Show Offset      = 1\n"
                                       "Show Bytes       = 1\n"
                                       "Show Chars       = 1\n"
                                       "Show Diffs       = 0\n"
                                       "Show Input       = 0\n"
                                       "Zoom In          = 0\n"
                                       "View Mode        = 1\n"
                                       "Offset Size      = 2\n"
                                       "Word Size        = 1\n"
                                       "Base Number      = 16\n"
                                       "Back Colors      = FFFFFF FFFFFF F4F4F4 000000 D0E0FF D0FFFF FFD0D0\n"
                                       "Text Colors      = C0C0C0 000000 808080 FFFFFF 000000 000000 000000\n"
                                       "Last Input       = 0x90 0x90\n"
                                       "Last File        = /home/user/file.bin\n"
                                       "Total Runs       = 1\n"
                                       "\n");
}

TEST(WriteSettings, NumbersAreWrittenUnsignedAndColoursWithAtLeastSixDigits) {
    test::TemporaryFolder folder;
    Settings settings = defaultSettings();
    // The file has no minus sign: -1 taken as an unsigned 32-bit number is 4294967295.
    settings.rotateScreen = -1;
    // Six digits are a minimum and not a cut: 0x12 is padded to 000012, while the seven digits of
    // 0x1234567 are all kept.
    settings.backColors[0] = 0x12;
    settings.backColors[1] = 0x1234567;
    settings.totalRuns = 41;
    ASSERT_TRUE(writeSettings(folder.pathOf("tav"), settings, {}));
    const std::string text = fileText(folder, "tav");
    EXPECT_NE(text.find("Rotate Screen    = 4294967295\n"), std::string::npos);
    EXPECT_NE(text.find("Back Colors      = 000012 1234567 F4F4F4"), std::string::npos);
    EXPECT_NE(text.find("Total Runs       = 42\n"), std::string::npos);
    // An empty text still gets its line, with the blank after the equals sign.
    EXPECT_NE(text.find("Last Input       = \nLast File        = \n"), std::string::npos);
}

// The input box's text is UTF-16; a lone surrogate in it is no character
// and is written as '?', the byte the input would have written.
TEST(WriteSettings, ALoneSurrogateInTheInputIsWrittenAsAQuestionMark) {
    test::TemporaryFolder folder;
    const std::u16string input{u'A', char16_t{0xD800}, u'B', char16_t{0xDC00}};
    ASSERT_TRUE(writeSettings(folder.pathOf("tav"), defaultSettings(), {input, ""}));
    EXPECT_NE(fileText(folder, "tav").find("Last Input       = A?B?\n"), std::string::npos);
}

// The read starts from the defaults, so a value such as baseNumber 2, against the default 16, can
// only have come from the file.
TEST(WriteSettings, EveryFieldComesBackThroughTheFile) {
    test::TemporaryFolder folder;
    Settings written;
    written.rotateScreen = 1;
    written.drawGradient = 0;
    written.exitOnClose = 0;
    written.showGrid = 1;
    written.showOffset = 0;
    written.showBytes = 0;
    written.showChars = 1;
    written.showDiffs = 1;
    written.showInput = 1;
    written.zoomIn = 1;
    written.viewMode = 0;
    written.offsetSize = 5;
    written.wordSize = 4;
    written.baseNumber = 2;
    written.backColors = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112, 0xFFFFFF};
    written.textColors = {0xFEDCBA, 0x000001, 0x800000, 0x008000, 0x000080, 0x123456, 0x654321};
    written.totalRuns = 99;
    // The last character of the input lies outside the 16-bit range: it is a surrogate pair in
    // memory, and the two halves must be written as one character and split again on reading.
    const SettingsTexts writtenTexts{u"\"text\" 0x41 L\"\u00E9\" \U0001F600", "/tmp/a folder/\u00FCber.bin"};
    const std::string path = folder.pathOf("tav");
    ASSERT_TRUE(writeSettings(path, written, writtenTexts));

    Settings read = defaultSettings();
    // Both texts start with other content, so a reader that left them alone would fail the
    // comparison.
    SettingsTexts readTexts{u"other", "/other"};
    ASSERT_TRUE(readSettings(path, read, readTexts));
    Settings expected = written;
    expected.totalRuns = 100;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(readTexts, writtenTexts);
}

// The input is limited to LAST_INPUT_CAPACITY characters and the path is not: the 300 euro signs
// come back shortened, the 4001 bytes of the path in full.
TEST(WriteSettings, LongTextsComeBackWhole) {
    test::TemporaryFolder folder;
    // 255 three-byte characters make a line far longer than one read piece.
    const SettingsTexts writtenTexts{std::u16string(300, u'\u20AC'), "/" + std::string(4000, 'd')};
    const std::string path = folder.pathOf("tav");
    ASSERT_TRUE(writeSettings(path, defaultSettings(), writtenTexts));
    Settings read = defaultSettings();
    SettingsTexts readTexts;
    ASSERT_TRUE(readSettings(path, read, readTexts));
    EXPECT_EQ(readTexts.lastInput, std::u16string(LAST_INPUT_CAPACITY, u'\u20AC'));
    EXPECT_EQ(readTexts.lastFilePath, writtenTexts.lastFilePath);
    // Total Runs stands after the long path in the file, so reading 1 here shows that the reader
    // found the next line again after both long ones.
    Settings expected = defaultSettings();
    expected.totalRuns = 1;
    EXPECT_EQ(read, expected);
}

// A line feed inside a value would end its line early, and the rest would be read as a setting of
// its own, here switching Zoom In on. The writer drops the whole text and does not keep the part
// before the break.
TEST(WriteSettings, TextsThatCannotComeBackAreWrittenEmpty) {
    test::TemporaryFolder folder;
    // The length 8 in the last case keeps the NUL and the b after it; without it the string would
    // end at /tmp/a.
    const struct {
        const char* name;
        SettingsTexts texts;
    } cases[] = {
        {"line feed in the path", {u"", "/tmp/a\nZoom In = 1"}},
        {"line feed in the input", {u"ab\nZoom In = 1", ""}},
        {"terminator in the path", {u"", std::string("/tmp/a\0b", 8)}},
    };
    for (const auto& textCase : cases) {
        SCOPED_TRACE(textCase.name);
        const std::string path = folder.pathOf("tav");
        ASSERT_TRUE(writeSettings(path, defaultSettings(), textCase.texts));
        Settings read = defaultSettings();
        // The old texts show that an empty value in the file clears what was there before.
        SettingsTexts readTexts{u"old", "/old"};
        ASSERT_TRUE(readSettings(path, read, readTexts));
        EXPECT_EQ(read.zoomIn, 0);
        EXPECT_EQ(readTexts, SettingsTexts{});
    }
}

TEST(WriteSettings, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    test::TemporaryFolder folder;
    const std::string path = folder.writeFile("tav", std::string(100000, 'z'));
    // 0640 differs from the 0600 of a new file, so a replacement that did not take over the old
    // mode would be noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(writeSettings(path, defaultSettings(), {}));
    EXPECT_EQ(folder.list(), std::vector<std::string>{"tav"});
    // With position 0, rfind matches only at the very start of the text.
    EXPECT_EQ(fileText(folder, "tav").rfind("Program", 0), 0U);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U) << "an existing file keeps its mode";

    ASSERT_TRUE(writeSettings(folder.pathOf("new"), defaultSettings(), {}));
    ASSERT_EQ(::stat(folder.pathOf("new").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600U) << "a new file is private to its owner";
}

TEST(WriteSettings, ALinkedFileIsWrittenThroughAndTheLinkStays) {
    test::TemporaryFolder folder;
    folder.makeFolder("dotfiles");
    folder.writeFile("dotfiles/tav", "Show Diffs = 1\n");
    const std::string link = folder.pathOf("tav");
    // The link's target is relative and counts from the folder the link lies in, so the writer
    // must not resolve it against the working directory.
    ASSERT_EQ(::symlink("dotfiles/tav", link.c_str()), 0);
    ASSERT_TRUE(writeSettings(link, defaultSettings(), {}));
    struct stat status {};
    // lstat looks at the link itself; stat would follow it and report a plain file either way.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link is not replaced by a plain file";
    EXPECT_EQ(fileText(folder, "dotfiles/tav").rfind("Program", 0), 0U);
    EXPECT_EQ(folder.list("dotfiles"), std::vector<std::string>{"tav"});
}

// Root running with a user's folders (sudo -E): a folder that is not the
// running user's own, or that others may write, is refused, and a link
// planted there never makes root overwrite the file it names.
TEST(WriteSettings, AFolderThatIsNotTheUsersOwnIsRefusedAndNothingPlantedIsFollowed) {
    struct Case {
        const char* name;
        // This case needs a second account to hand the folder to, and is passed over where
        // otherUser finds none.
        bool needsAnotherUser;
        mode_t mode;
        const char* reason;
    };
    const Case cases[] = {
        {"another user's folder", true, 0755, "belongs to the user tav-test-owner"},
        {"a folder everyone may write", false, 0777, "can be written by other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder folder;
        // The victim lies outside the config folder, so it can change only if the writer follows
        // the planted link.
        const std::string victim = folder.writeFile("victim", "root's own file");
        const std::string config = folder.makeFolder("config");
        const std::string planted = config + "/tav";
        ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
        if (c.needsAnotherUser) {
            std::string why;
            const auto owner = test::otherUser("tav-test-owner", why);
            if (!owner) {
                continue;
            }
            // lchown changes the owner of the link itself; chown would follow it and give the
            // victim away.
            ASSERT_EQ(::lchown(planted.c_str(), owner->user, owner->group), 0);
            ASSERT_EQ(::chown(config.c_str(), owner->user, owner->group), 0);
        }
        // chmod sets the mode exactly, while a mode given at creation would lose the bits in the
        // umask.
        ASSERT_EQ(::chmod(config.c_str(), c.mode), 0);
        std::string error;
        EXPECT_FALSE(writeSettings(planted, defaultSettings(), {}, &error));
        EXPECT_NE(error.find(config), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(fileText(folder, "victim"), "root's own file");
        EXPECT_EQ(folder.list("config"), std::vector<std::string>{"tav"});
    }
    // A link in the user's own folder to a file in a folder that is not is
    // refused too.
    test::TemporaryFolder folder;
    // The rule holds for the folder the link leads to, not just for the one it lies in: the link's
    // own folder would pass.
    const std::string open = folder.makeFolder("open");
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    folder.writeFile("open/tav", "Zoom In = 1\n");
    const std::string link = folder.pathOf("tav");
    ASSERT_EQ(::symlink("open/tav", link.c_str()), 0);
    std::string error;
    EXPECT_FALSE(writeSettings(link, defaultSettings(), {}, &error));
    EXPECT_NE(error.find("can be written by other users"), std::string::npos) << error;
    EXPECT_EQ(fileText(folder, "open/tav"), "Zoom In = 1\n");
}

TEST(WriteSettings, AFailedWriteReportsFalseAndKeepsTheOldFile) {
    test::TemporaryFolder folder;
    {
        SCOPED_TRACE("missing folder");
        EXPECT_FALSE(writeSettings(folder.pathOf("missing/tav"), defaultSettings(), {}));
        EXPECT_FALSE(folder.exists("missing"));
    }
    {
        SCOPED_TRACE("a folder in the file's place");
        folder.makeFolder("taken/tav");
        folder.writeFile("taken/tav/keep", "keep");
        // A file cannot be renamed over a folder. The folder must keep its content, and the
        // listing of its parent shows that no temporary file stays behind.
        EXPECT_FALSE(writeSettings(folder.pathOf("taken/tav"), defaultSettings(), {}));
        EXPECT_EQ(folder.list("taken"), std::vector<std::string>{"tav"});
        EXPECT_EQ(fileText(folder, "taken/tav/keep"), "keep");
    }
    {
        SCOPED_TRACE("empty path");
        EXPECT_FALSE(writeSettings("", defaultSettings(), {}));
    }
}

TEST(WriteSettings, AWriteThatFailsHalfwayKeepsTheOldFile) {
    test::TemporaryFolder folder;
    const std::string path = folder.writeFile("tav", "Zoom In = 1\n");
    // A file size limit makes the write itself fail, even for root.
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call fails instead and writeSettings can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit smallLimit = oldLimit;
    // The first four lines of the defaults take 88 bytes, so a limit of 100 is reached inside the
    // fifth. Only the soft limit is lowered, so the old value can be put back without special
    // rights.
    smallLimit.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &smallLimit), 0);
    // The result is kept and checked later, because the limit holds for the whole process and must
    // be lifted before the test writes anything else.
    const bool written = writeSettings(path, defaultSettings(), {});
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(fileText(folder, "tav"), "Zoom In = 1\n");
    EXPECT_EQ(folder.list(), std::vector<std::string>{"tav"});
}

} // namespace
} // namespace tav
