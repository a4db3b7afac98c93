/*
 * Checks how the text of a settings file turns into a record and its texts. A table pairs each
 * input with the change it must cause; the test reads the input over known starting values and
 * compares everything, so an unintended change shows too. Further tests cover paths that cannot be
 * read, which must leave the caller's values alone, and junk or huge files, where the result has
 * to stay within usable ranges. Reading works on pieces of limited length, and unusable values are
 * brought back to their defaults.
 */
#include "settings/settings.h"
#include "tests/settings/settings_test_support.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

namespace tav {
namespace {

// Starting texts that are not empty, so that a case can tell a text left alone from one that was
// emptied or replaced.
SettingsTexts oldTexts() {
    return {u"old input", "/old/path"};
}

// One input and its effect. expect edits a set of starting values instead of spelling out a whole
// record, so a field it does not touch is required to stay as it was; an empty function means the
// input must change nothing.
struct ReadCase {
    const char* name;
    std::string fileText;
    // Turns the defaults and oldTexts() into what the read must leave.
    std::function<void(Settings&, SettingsTexts&)> expect;
};

std::string repeated(char c, std::size_t count) {
    return std::string(count, c);
}

// Numbers are read wide and cut to 32 bits: 4294967295 becomes -1, and an overflow stops at the
// 64-bit limit, whose low 32 bits are all ones, again -1. A switch is clamped after the cut, so
// 4294967295 for Zoom In ends as 0 and not 1. The input text is cut at 255 UTF-16 units without
// splitting a pair: 254 letters plus an emoji would make 256, so the emoji goes. The string with a
// zero byte carries its length of 12, as the constructor would otherwise stop at that byte.
const ReadCase readCases[] = {
    {"empty file changes nothing", "", [](Settings&, SettingsTexts&) {}},
    {"key without equals reads as 0", "Show Grid\n", [](Settings& s, SettingsTexts&) { s.showGrid = 0; }},
    {"no spaces around equals", "Zoom In=1\n", [](Settings& s, SettingsTexts&) { s.zoomIn = 1; }},
    {"two spaces before a number", "Word Size        =  4\n",
     [](Settings& s, SettingsTexts&) { s.wordSize = 4; }},
    {"tab and sign before a number", "Total Runs =\t +7\n",
     [](Settings& s, SettingsTexts&) { s.totalRuns = 7; }},
    {"number followed by words", "Total Runs = 12 degrees\n",
     [](Settings& s, SettingsTexts&) { s.totalRuns = 12; }},
    {"number without digits is 0", "Draw Gradient = yes\n",
     [](Settings& s, SettingsTexts&) { s.drawGradient = 0; }},
    {"negative number", "Total Runs = -3\n", [](Settings& s, SettingsTexts&) { s.totalRuns = -3; }},
    {"unsigned text comes back as the same bits", "Total Runs = 4294967295\n",
     [](Settings& s, SettingsTexts&) { s.totalRuns = -1; }},
    {"number past 64 bits keeps the low bits of the limit", "Total Runs = 99999999999999999999999\n",
     [](Settings& s, SettingsTexts&) { s.totalRuns = -1; }},
    // A switch is 0 or 1: a value past either end is clamped to it.
    {"zoom in -1 is clamped to 0", "Zoom In = -1\n", [](Settings& s, SettingsTexts&) { s.zoomIn = 0; }},
    {"zoom in written unsigned (4294967295) is clamped to 0", "Zoom In = 4294967295\n",
     [](Settings& s, SettingsTexts&) { s.zoomIn = 0; }},
    {"show grid 7 is clamped to 1", "Show Grid = 7\n", [](Settings& s, SettingsTexts&) { s.showGrid = 1; }},
    {"exit on close 0 stays", "Exit on Close = 0\n", [](Settings& s, SettingsTexts&) { s.exitOnClose = 0; }},
    {"rotate screen 12 is clamped to 1", "Rotate Screen = 12\n",
     [](Settings& s, SettingsTexts&) { s.rotateScreen = 1; }},
    {"two spaces keep one in Last Input", "Last Input       =  abc\n",
     [](Settings&, SettingsTexts& t) { t.lastInput = u" abc"; }},
    {"two spaces keep one in Last File", "Last File        =  /tmp/x\n",
     [](Settings&, SettingsTexts& t) { t.lastFilePath = " /tmp/x"; }},
    {"Last Input without equals is emptied", "Last Input\n",
     [](Settings&, SettingsTexts& t) { t.lastInput.clear(); }},
    {"key among other words", "my Show Grid here = 0\n", [](Settings& s, SettingsTexts&) { s.showGrid = 0; }},
    {"two keys: the earlier in the fixed order wins", "Show Offset Show Grid = 0\n",
     [](Settings& s, SettingsTexts&) { s.showGrid = 0; }},
    {"two keys: Rotate Screen before Zoom In", "Zoom In Rotate Screen = 1\n",
     [](Settings& s, SettingsTexts&) { s.rotateScreen = 1; }},
    {"key only in the value is ignored", "Program = Show Grid 0\n", [](Settings&, SettingsTexts&) {}},
    {"key spelled in another case is ignored", "show grid = 0\n", [](Settings&, SettingsTexts&) {}},
    {"short colour line keeps later slots", "Back Colors      = 000001 000002\n",
     [](Settings& s, SettingsTexts&) {
         // Slots 2 to 6 have no number in the line and must keep their defaults.
         s.backColors[0] = 1;
         s.backColors[1] = 2;
     }},
    {"FF is pure red in slot 0", "Back Colors      = FF\n",
     [](Settings& s, SettingsTexts&) { s.backColors[0] = 0x0000FF; }},
    {"colours stop at the first non-number", "Text Colors = 1 2 zz 4\n",
     [](Settings& s, SettingsTexts&) {
         // zz ends the list; the 4 after it must not land in slot 2 or 3.
         s.textColors[0] = 1;
         s.textColors[1] = 2;
     }},
    {"colours in lower case and with 0x", "Text Colors = abcdef 0x12\n",
     [](Settings& s, SettingsTexts&) {
         // Colours are hexadecimal with or without the prefix, so 0x12 is 18, and a bare 12 would
         // be the same.
         s.textColors[0] = 0xABCDEF;
         s.textColors[1] = 0x12;
     }},
    {"more than seven colours: the eighth is ignored", "Back Colors = 1 2 3 4 5 6 7 8\n",
     [](Settings& s, SettingsTexts&) { s.backColors = {1, 2, 3, 4, 5, 6, 7}; }},
    {"Total Runs", "Total Runs       = 41\n", [](Settings& s, SettingsTexts&) { s.totalRuns = 41; }},
    {"last line without a line feed", "Zoom In = 1", [](Settings& s, SettingsTexts&) { s.zoomIn = 1; }},
    {"carriage return before the line feed", "Zoom In = 1\r\n",
     [](Settings& s, SettingsTexts&) { s.zoomIn = 1; }},
    {"terminator byte ends the line", std::string("Zoom\0In = 1\n", 12), [](Settings&, SettingsTexts&) {}},
    {"later line overrides an earlier one", "Word Size = 2\nWord Size = 4\n",
     [](Settings& s, SettingsTexts&) { s.wordSize = 4; }},
    {"UTF-8 input becomes UTF-16", "Last Input = \xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80\n",
     [](Settings&, SettingsTexts& t) { t.lastInput = u"\u00C4\u20AC\U0001F600"; }},
    {"invalid UTF-8 becomes replacement characters", "Last Input = a\xFF\xC3z\n",
     [](Settings&, SettingsTexts& t) { t.lastInput = u"a\uFFFD\uFFFDz"; }},
    {"input longer than 255 units is cut to 255", "Last Input = " + repeated('q', 300) + "\n",
     [](Settings&, SettingsTexts& t) { t.lastInput = std::u16string(255, u'q'); }},
    {"a surrogate pair at the limit is left out whole",
     "Last Input = " + repeated('q', 254) + "\xF0\x9F\x98\x80\n",
     [](Settings&, SettingsTexts& t) { t.lastInput = std::u16string(254, u'q'); }},
    {"long path spanning several pieces comes back whole",
     "Last File = /" + repeated('p', 3000) + "\nZoom In = 1\n",
     [](Settings& s, SettingsTexts& t) {
         // This line is 3013 bytes before its line feed and arrives in six pieces of at most 511
         // bytes. For a path the reader joins them, and Zoom In shows that it goes on with the
         // next line at the right place.
         t.lastFilePath = "/" + std::string(3000, 'p');
         s.zoomIn = 1;
     }},
    {"path longer than Linux allows is refused, not cut",
     "Last File = /" + repeated('p', 5000) + "\nZoom In = 1\n",
     [](Settings& s, SettingsTexts&) { s.zoomIn = 1; }},
    {"the rest of a long line is a line of its own", repeated('x', 511) + "Zoom In = 1\n",
     [](Settings& s, SettingsTexts&) { s.zoomIn = 1; }},
    {"a 511-byte line: its line feed arrives alone", repeated('x', 502) + "Zoom In=1\n" + "Show Grid=0\n",
     [](Settings& s, SettingsTexts&) {
         // 502 filler bytes and the nine of Zoom In=1 fill one piece of 511 exactly. The line feed
         // then comes as a piece of its own, which must neither change a setting nor swallow the
         // Show Grid line.
         s.zoomIn = 1;
         s.showGrid = 0;
     }},
    // Values the panes and the status row cannot use come back to their defaults.
    {"word size 3 is brought back to 1", "Word Size = 3\n", [](Settings&, SettingsTexts&) {}},
    {"word size 2 stays", "Word Size = 2\n", [](Settings& s, SettingsTexts&) { s.wordSize = 2; }},
    {"base 7 is brought back to 16", "Base Number = 7\n", [](Settings&, SettingsTexts&) {}},
    {"base 2 stays", "Base Number = 2\n", [](Settings& s, SettingsTexts&) { s.baseNumber = 2; }},
    {"view mode 2 is brought back to 1", "View Mode = 2\n", [](Settings&, SettingsTexts&) {}},
    {"view mode 0 stays", "View Mode = 0\n", [](Settings& s, SettingsTexts&) { s.viewMode = 0; }},
    {"view mode -1 is brought back to 1", "View Mode = -1\n", [](Settings&, SettingsTexts&) {}},
    {"offset size 9 is brought back to 2", "Offset Size = 9\n", [](Settings&, SettingsTexts&) {}},
    {"offset size 5 stays", "Offset Size = 5\n", [](Settings& s, SettingsTexts&) { s.offsetSize = 5; }},
    {"both columns hidden: both shown again", "Show Bytes = 0\nShow Chars = 0\n",
     [](Settings&, SettingsTexts&) {}},
    {"one column hidden stays hidden", "Show Bytes = 0\n",
     [](Settings& s, SettingsTexts&) { s.showBytes = 0; }},
};

TEST(ReadSettings, AppliesEachLineAsTheFileFormatSays) {
    test::TemporaryFolder folder;
    for (const ReadCase& readCase : readCases) {
        SCOPED_TRACE(readCase.name);
        const std::string path = folder.writeFile("tav", readCase.fileText);
        // The reader writes into what it is given, so each case needs fresh values; leftovers of
        // an earlier case would leak into this one.
        Settings settings = defaultSettings();
        SettingsTexts texts = oldTexts();
        ASSERT_TRUE(readSettings(path, settings, texts));
        Settings expected = defaultSettings();
        SettingsTexts expectedTexts = oldTexts();
        readCase.expect(expected, expectedTexts);
        EXPECT_EQ(settings, expected);
        EXPECT_EQ(texts, expectedTexts);
    }
}

TEST(ReadSettings, ReportsFalseAndChangesNothingWhenTheFileCannotBeOpened) {
    test::TemporaryFolder folder;
    const std::string fifo = folder.pathOf("pipe");
    // Nothing opens the other end, and a plain blocking open for reading would wait for a writer
    // and hang the test. The folder needs a refusal of its own as well, since Linux allows a
    // folder to be opened for reading.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing file", folder.pathOf("missing")},
        {"a folder", folder.makeFolder("sub")},
        {"a pipe, which must not block", fifo},
        {"empty path", ""},
    };
    for (const auto& unreadable : cases) {
        SCOPED_TRACE(unreadable.name);
        Settings settings = defaultSettings();
        settings.wordSize = 3; // not normalised: the read never happened
        SettingsTexts texts = oldTexts();
        EXPECT_FALSE(readSettings(unreadable.path, settings, texts));
        Settings expected = defaultSettings();
        expected.wordSize = 3;
        EXPECT_EQ(settings, expected);
        EXPECT_EQ(texts, oldTexts());
    }
}

// The rules a record must meet after a successful read, for junk whose exact result is not worth
// predicting. Offset size runs from 2 to 8, so 9 falls back while 5 stays, and at least one of the
// two columns has to be visible.
void expectUsable(const Settings& settings) {
    EXPECT_TRUE(settings.wordSize == 1 || settings.wordSize == 2 || settings.wordSize == 4);
    EXPECT_TRUE(settings.baseNumber == 2 || settings.baseNumber == 8 || settings.baseNumber == 10 ||
                settings.baseNumber == 16);
    EXPECT_TRUE(settings.viewMode == 0 || settings.viewMode == 1);
    EXPECT_TRUE(settings.offsetSize >= 2 && settings.offsetSize <= 8);
    EXPECT_TRUE(settings.showBytes != 0 || settings.showChars != 0);
}

TEST(ReadSettings, SurvivesJunkFiles) {
    test::TemporaryFolder folder;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::vector<std::uint8_t> noise(256 * 1024);
    std::generate(noise.begin(), noise.end(), [&random] { return static_cast<std::uint8_t>(random()); });
    // Noise with keys sprinkled in, so that the values after them are junk too.
    std::string keyedNoise;
    // The last slice ends at 2000 * 37 = 74000 bytes, well inside the 262144 of noise. No line
    // feed is added, so a line ends just where the noise or the piece length ends it, and a key
    // can land in the middle of one.
    for (int line = 0; line < 2000; ++line) {
        keyedNoise += line % 2 == 0 ? "Back Colors=" : "Word Size =";
        keyedNoise.append(reinterpret_cast<const char*>(noise.data()) + line * 37, 37);
    }
    const std::string tenMegabytes(10 * 1024 * 1024, 'A');

    {
        SCOPED_TRACE("binary noise");
        Settings settings = defaultSettings();
        SettingsTexts texts = oldTexts();
        EXPECT_TRUE(readSettings(folder.writeFile("noise", noise), settings, texts));
        expectUsable(settings);
    }
    {
        SCOPED_TRACE("keys followed by noise");
        Settings settings = defaultSettings();
        SettingsTexts texts = oldTexts();
        EXPECT_TRUE(readSettings(folder.writeFile("keyed", keyedNoise), settings, texts));
        expectUsable(settings);
        EXPECT_LE(texts.lastInput.size(), LAST_INPUT_CAPACITY);
    }
    {
        SCOPED_TRACE("a 10 MB line without a key");
        Settings settings = defaultSettings();
        SettingsTexts texts = oldTexts();
        // 511 goes into the 10485760 letters 20520 times with 40 left over. None of those pieces
        // holds a key, and the line feed after the last one lets Zoom In start a line of its own
        // and take effect.
        EXPECT_TRUE(
            readSettings(folder.writeFile("long", tenMegabytes + "\nZoom In = 1\n"), settings, texts));
        Settings expected = defaultSettings();
        expected.zoomIn = 1;
        EXPECT_EQ(settings, expected);
        EXPECT_EQ(texts, oldTexts());
    }
    {
        SCOPED_TRACE("a 10 MB Last Input and Last File without a line feed");
        Settings settings = defaultSettings();
        SettingsTexts texts = oldTexts();
        EXPECT_TRUE(readSettings(
            folder.writeFile("longText", "Last Input = " + tenMegabytes + "\nLast File = /" + tenMegabytes),
            settings, texts));
        // The two texts treat excess length differently: the input is cut to its capacity, while a
        // path cut short would name another file, so it is dropped and the earlier one stays.
        EXPECT_EQ(texts.lastInput, std::u16string(LAST_INPUT_CAPACITY, u'A'));
        EXPECT_EQ(texts.lastFilePath, "/old/path");
    }
}

} // namespace
} // namespace tav
