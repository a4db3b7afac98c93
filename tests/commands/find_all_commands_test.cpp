// What Find All's list does in the shell: File > Export Matches writes a
// real file of one address a line (asking before it replaces one), a run
// stopped midway keeps the matches it found and says where it stopped, the
// summary tells the capped and stale cases honestly, F3 and Shift+F3 step
// through the list and offer to go round, the DIFFERENCE search and other
// inputs are left to Find next, and Run Again searches afresh.
#include "tests/commands/shell_fixture.h"

#include "input/find_all.h"
#include "commands/find_all_command.h"
#include "commands/view_panels.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test starts with the counting bytes open in the upper pane and the search text in the input
// box, but with no search run, so a test must run Find All itself before it relies on upperList().
class FindAllCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        // Set before any command runs, because showing or hiding the results panel writes this
        // file and the panel test reads it back from the same place.
        state.stateFilePath = folder.pathOf("state/tav/state");
        // 00 01 02 ... FF, 16 times: "45 46" begins at 0x45, 0x145, ... 0xF45.
        openBytes(state.upperPane, countingBytes(4096));
        // Two bytes that follow each other once in every 256, so 4096 bytes hold 4096 / 256 = 16
        // matches. The counts, exported addresses and step targets below all rest on this input
        // and that data.
        ui.editText = u"X\"45 46\"";
    }
    [[nodiscard]] const MatchList& upperList() const { return state.matches(state.upperPane); }
    // The braces pick the string constructor that takes two iterators, so the bytes come through
    // one for one and line ends can be compared exactly.
    [[nodiscard]] std::string text(const std::string& name) const {
        const std::vector<std::uint8_t> bytes = folder.readFile(name);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(FindAllCommandsTest, ExportMatchesWritesOneAddressALineAndAsksBeforeReplacing) {
    run(Command::ExportMatches);
    ASSERT_THAT(ui.messageTexts(), ElementsAre("Run Find All first: there are no matches to export."));
    EXPECT_TRUE(ui.chooserPaths.empty()) << "no chooser without a list";
    // The fake interface gathers messages over the whole test, and the check after the refused
    // replacement expects exactly one.
    ui.messages.clear();

    ASSERT_EQ(run(Command::FindAll), 1);
    ui.fileChooserAnswers = {folder.pathOf("matches.txt")};
    EXPECT_EQ(run(Command::ExportMatches), 1);
    // Each address is four upper-case hex digits without a prefix, and the last line ends in a
    // newline too. Match n stands at 0x45 + n * 0x100, so n = 10 gives 0A45.
    EXPECT_EQ(text("matches.txt"), "0045\n0145\n0245\n0345\n0445\n0545\n0645\n0745\n"
                                   "0845\n0945\n0A45\n0B45\n0C45\n0D45\n0E45\n0F45\n");

    // Another file under the name: No goes back to the chooser and keeps it.
    const std::string kept = folder.writeFile("kept.txt", "keep me");
    // The answers are used in order: the first names the existing file, and after the No the empty
    // second one ends the command without a path.
    ui.fileChooserAnswers = {kept, std::nullopt};
    ui.messageAnswers = {MessageAnswer::No};
    run(Command::ExportMatches);
    ASSERT_THAT(ui.messageTexts(), ElementsAre("The file already exists. Do you want to replace it?"));
    // One chooser came from the export to matches.txt and two from this run. The export without a
    // list opened none.
    EXPECT_EQ(ui.chooserPaths.size(), 3U) << "No went back to the chooser";
    EXPECT_EQ(text("kept.txt"), "keep me");
    ui.fileChooserAnswers = {kept};
    ui.messageAnswers = {MessageAnswer::Yes};
    run(Command::ExportMatches);
    // Ten characters are the first two lines of five, enough to show that the old text was
    // replaced and not added to.
    EXPECT_EQ(text("kept.txt").substr(0, 10), "0045\n0145\n");
}

// Cancels the running work at the first match it is given.
class CancelAtFirstMatch : public MatchSink {
public:
    explicit CancelAtFirstMatch(FakeUserInterface& ui) : ui_(ui) {}
    void add(Address) override {
        // The pointer is null when the fake interface has no work running, and then there is
        // nothing to cancel.
        if (ui_.runningProgress != nullptr) {
            ui_.runningProgress->cancel();
        }
    }

private:
    // Held by reference, so the interface must outlive the sink.
    FakeUserInterface& ui_;
};

TEST_F(FindAllCommandsTest, AStoppedRunKeepsWhatItFoundAndSaysWhere) {
    // "MARK" at 7 + every 64 KiB of 8 MiB of zeros: 128 in all.
    constexpr Size STEP = Size{64} << 10;
    std::vector<std::uint8_t> bytes(Size{8} << 20, 0);
    for (Size at = 7; at < bytes.size(); at += STEP) {
        // Copies four characters and leaves out the literal's closing zero. The last copy starts
        // at 127 * 64 KiB + 7, well inside the data.
        std::copy_n("MARK", 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    openBytes(state.upperPane, bytes, "marks.bin");
    ui.editText = u"\"MARK\"";
    CancelAtFirstMatch cancel(ui);
    // Calls the command directly, since run() has no place for the sink. It returns 1 although the
    // run is cut short.
    ASSERT_EQ(findAllCommand(state, ui, &cancel), 1);

    const MatchList& list = upperList();
    ASSERT_TRUE(list.stopped);
    // How far the search gets after the cancel is not fixed here. The test only asks that it ended
    // early and works out the expected rows from the address reported.
    ASSERT_LT(list.stoppedAt, bytes.size()) << "stopped before the end";
    ASSERT_FALSE(list.rows.empty()) << "the matches found before the stop are kept";
    std::vector<Address> expected;
    // A match counts only when all four bytes lie before the stop. With a stop at 0x1000A the
    // match at 7 is kept, but the one at 0x10007 would end at 0x1000B and is left out.
    for (Address at = 7; at + 4 <= list.stoppedAt; at += STEP) {
        expected.push_back(at);
    }
    EXPECT_EQ(list.rows, expected) << "every match before the stop, none after it";
    EXPECT_EQ(list.count, expected.size());
    EXPECT_THAT(matchSummary(list, false), HasSubstr(", stopped at "));
    EXPECT_TRUE(state.resultsShown) << "a stopped list still shows";
}

// The lists are filled by hand and no search runs, so a count above a million costs no data. The
// shown number comes from the rows and the total from the count, and the two are told apart only
// when they differ.
TEST_F(FindAllCommandsTest, TheSummarySaysTheCountTheCapTheStopAndTheStaleness) {
    struct Case {
        std::uint64_t count;
        std::size_t rows;
        bool stopped;
        bool stale;
        std::string expected;
    };
    const std::vector<Case> cases{
        {0, 0, false, false, "0 matches"},
        {1, 1, false, false, "1 match"},
        {1234, 1234, false, false, "1,234 matches"},
        {1234567, 1000000, false, false, "1,000,000 of 1,234,567 matches shown"},
        {3, 3, true, false, "3 matches, stopped at 7F00"},
        {2, 2, false, true, "2 matches; the data has changed since: run again?"},
    };
    for (const Case& testCase : cases) {
        MatchList list;
        list.ran = true;
        list.count = testCase.count;
        // Only the number of rows matters to the summary, so every address is zero.
        list.rows.assign(testCase.rows, 0);
        list.stopped = testCase.stopped;
        // Set in every case, so the cases that did not stop also show that the address is left out
        // unless stopped is true.
        list.stoppedAt = 0x7F00;
        EXPECT_EQ(matchSummary(list, testCase.stale), testCase.expected);
    }
}

TEST_F(FindAllCommandsTest, AListGoesStaleOnAnEditAndRunAgainSearchesItsOwnInputAfresh) {
    ASSERT_EQ(run(Command::FindAll), 1);
    EXPECT_EQ(upperList().count, 16U);
    EXPECT_FALSE(upperList().staleFor(state.upperPane));
    const Byte zero = 0;
    // Overwrites the 45 of the second match, so a fresh search finds 16 - 1 = 15, while the old
    // list keeps its rows and only turns stale.
    ASSERT_TRUE(state.upperPane.addPatch(0x145, 1, &zero));
    EXPECT_TRUE(upperList().staleFor(state.upperPane));
    EXPECT_THAT(resultsHeading(state.upperPane, upperList()), HasSubstr("run again?"));

    // The box holds something else by now; Run Again searches the list's input.
    ui.editText = u"\"other\"";
    ASSERT_EQ(runMatchesAgainCommand(state, ui, PaneSlot::Upper), 1);
    // Running again also puts the list's input back into the box, replacing what was typed there.
    EXPECT_EQ(ui.editText, u"X\"45 46\"");
    EXPECT_EQ(upperList().count, 15U) << "the patched match is gone";
    EXPECT_FALSE(upperList().staleFor(state.upperPane));
}

TEST_F(FindAllCommandsTest, F3AndShiftF3StepThroughTheListAndOfferToGoRound) {
    ASSERT_EQ(run(Command::FindAll), 1);
    // 0x200 lies between the matches at 0x145 and 0x245, so the next one is row 2, counting from
    // zero.
    state.upperPane.view().setSelection(0x200, 1);
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0x245, 2));
    EXPECT_EQ(upperList().current, 2);
    run(Command::FindPrevious);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0x145, 2));
    // The first of these two steps goes from 0x145 to 0x45. The second finds nothing before it and
    // asks; with no Yes queued the selection stays.
    run(Command::FindPrevious);
    run(Command::FindPrevious);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0x45, 2)) << "no match before the first";
    ASSERT_THAT(ui.messageTexts(), ElementsAre("Start of file/block has been reached."));
    EXPECT_EQ(ui.messages[0].detail, "Continue from the end?");

    ui.messageAnswers = {MessageAnswer::Yes};
    run(Command::FindPrevious);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0xF45, 2)) << "round to the last";
    ui.messageAnswers = {MessageAnswer::Yes};
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0x45, 2)) << "round to the first";
}

TEST_F(FindAllCommandsTest, TheDifferenceSearchAndOtherInputsAreNotTheListsToStep) {
    std::vector<std::uint8_t> lower = countingBytes(4096);
    // The only byte in which the panes differ, so the DIFFERENCE search has a single place to
    // land.
    lower[0x31] = 0xEE;
    openBytes(state.lowerPane, lower, "lower.bin");
    ASSERT_EQ(run(Command::FindAll), 1);
    state.upperPane.view().setSelection(0, 1);

    ui.editText = u"DIFFERENCE";
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection.start(), 0x31U) << "F3 after DIFFERENCE finds the difference";

    // The selection of one byte at 0x46 tells a real search from a step through the list, whose
    // rows are two bytes long.
    ui.editText = u"X\"46\"";
    state.upperPane.view().setSelection(0x45, 1);
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0x46, 1)) << "another input is searched for";

    // With the panel hidden F3 searches, even for the list's input.
    setViewShown(state, ui, View::Results, false);
    ui.editText = u"X\"45 46\"";
    // A search and a step would both land on 0x45 from here, so only the list's current row, still
    // -1, shows which one ran.
    state.upperPane.view().setSelection(0x46, 1);
    run(Command::FindPrevious);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0x45, 2));
    EXPECT_EQ(upperList().current, -1) << "the list was not stepped";
}

TEST_F(FindAllCommandsTest, TheResultsPanelAndTheMatchColourAreRememberedInTheStateFile) {
    ASSERT_EQ(run(Command::FindAll), 1);
    // The whole file is compared, so Find All must have shown the panel and written this one line
    // and nothing more.
    EXPECT_EQ(text("state/tav/state"), "results panel = 1\n");
    run(Command::Results);
    EXPECT_FALSE(state.resultsShown);
    EXPECT_EQ(text("state/tav/state"), "results panel = 0\n");

    struct Case {
        std::string line;
        std::uint32_t colour;
    };
    for (const Case& testCase :
         {Case{"match colour = #20C040\n", 0x20C040}, Case{"match colour = #ff8800\n", 0xFF8800},
          Case{"match colour = green\n", DEFAULT_MATCH_COLOUR},
          Case{"match colour = #12345\n", DEFAULT_MATCH_COLOUR}}) {
        SCOPED_TRACE(testCase.line);
        folder.writeFile("state/tav/state", "results panel = 1\n" + testCase.line);
        // A fresh state for each case, so a colour read in one round cannot pass for the default
        // in the next.
        AppState restored;
        restored.stateFilePath = state.stateFilePath;
        restoreViews(restored, ui);
        // A colour that cannot be read falls back to the default without spoiling the panel line
        // before it.
        EXPECT_TRUE(restored.resultsShown);
        EXPECT_EQ(restored.matchColour, testCase.colour);
    }
}

TEST_F(FindAllCommandsTest, TheContextShowsTheBytesAroundTheMatchAsHexAndCharacters) {
    struct Case {
        Address match;
        Size length;
        MatchContext expected;
    };
    // Counting bytes: 0x41 is 'A'.
    const std::vector<Case> cases{
        {0x45, 2, {"42 43 44 ", "45 46", " 47 48 49", "  BCD", "EF", "GHI"}},
        {0x01, 1, {"00 ", "01", " 02 03 04", "  .", ".", "..."}},
        {0xFFE, 2, {"FB FC FD ", "FE FF", "", "  ...", "..", ""}},
        {0x30,
         20,
         {"2D 2E 2F ", "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F \xE2\x80\xA6", "", "  -./",
          "0123456789:;<=>?\xE2\x80\xA6", ""}},
    };
    // Up to three bytes stand on each side, fewer at the ends of the data: the match at 0x01 has
    // only 00 before it and the one at 0xFFE has nothing after. A match of 20 bytes is cut to 16
    // with an ellipsis and gets no bytes after it. Bytes such as 01 and FE show as dots.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.match);
        const MatchContext context = matchContext(state.upperPane, testCase.match, testCase.length);
        EXPECT_EQ(context.hexBefore, testCase.expected.hexBefore);
        EXPECT_EQ(context.hexMatch, testCase.expected.hexMatch);
        EXPECT_EQ(context.hexAfter, testCase.expected.hexAfter);
        EXPECT_EQ(context.charsBefore, testCase.expected.charsBefore);
        EXPECT_EQ(context.charsMatch, testCase.expected.charsMatch);
        EXPECT_EQ(context.charsAfter, testCase.expected.charsAfter);
    }
}

} // namespace
} // namespace tav::test
