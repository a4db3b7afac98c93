/*
 * Drives a pane the way keys, a pointer and a scroll bar do, and checks the bytes, selection, edit
 * state and scroll position that result. The fixture opens a 256-byte file in which the tests
 * expect byte n to hold n, with a recording host and view in place of the application and the
 * window. Typing turns characters into patches, two hex digits to a byte; pointer input passes a
 * dragging flag from press through move to release; scrolling moves only the top address. The
 * host's counters show whether an input asked for a refresh or moved the focus.
 */
#include "pane/pane_input.h"

#include "core/pane_view.h"
#include "tests/pane/pane_test_buffers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

using test::openBytes;

// Records what the pane asked of the application. Focus moves at once, as a
// window system delivers focus-in before the focus request returns; a pane
// that already has the focus gets no second focus-in.
class RecordingHost : public PaneInputHost {
public:
    void activate(BufferPane& pane) override {
        activePane = &pane;
        ++activations;
    }
    void takeFocus(BufferPane& pane) override {
        if (focusedPane != &pane) {
            // Set before focusPane, which calls back into this host: a nested request for the same
            // pane then finds it focused and does not recurse.
            focusedPane = &pane;
            focusPane(pane, *this);
        }
    }
    // Only counted. Tests compare the count to tell input that changed something from input that
    // was passed on, refused or ignored.
    void refreshStatus() override { ++refreshes; }

    BufferPane* activePane = nullptr;
    BufferPane* focusedPane = nullptr;
    int activations = 0;
    int refreshes = 0;
};

class RecordingView : public PaneView {
public:
    // Keeps just the latest range, while positions keeps its history so that a test can also see
    // that something was reported at all.
    void setScrollRange(std::uint64_t maximum) override { range = maximum; }
    void setScrollPosition(std::uint64_t position) override { positions.push_back(position); }
    void repaint() override {}

    std::uint64_t range = 0;
    std::vector<std::uint64_t> positions;
};

[[nodiscard]] Byte byteAt(const EditBuffer& buffer, Address address) {
    // Starts at 0 so the function returns a defined value even if read stores nothing, since its
    // result is dropped.
    Byte byte = 0;
    static_cast<void>(buffer.read(address, 1, &byte));
    return byte;
}

class PaneInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        openBytes(pane, folder, "data", test::countingBytes(256));
        // setSelection takes a start and a length, whereas end() is the last selected byte itself:
        // (100, 1) ends at 100, and (10, 4) at 13.
        pane.view().setSelection(100, 1);
        pane.view().editState = EditState::HighNibble;
    }

    // Declared first and so destroyed last: the folder still exists while the pane that opened a
    // file in it is torn down.
    test::TemporaryFolder folder;
    // Stands before the pane because the pane is constructed with its address; members are
    // destroyed in reverse, so the view outlives the pane.
    RecordingView view;
    BufferPane pane{&view};
    RecordingHost host;
};

// The first digit replaces the high half at once and keeps the low one, 0x64 to 0x44, and the
// selection waits on the byte. The second replaces the low half, giving 0x4B, and moves on to 101.
TEST_F(PaneInputTest, TwoHexDigitsMakeOneByteAndMoveTheSelection) {
    ASSERT_EQ(byteAt(pane, 100), 100); // 0x64
    EXPECT_EQ(typeCharacter(pane, U'4', host), TypeOutcome::Written);
    EXPECT_EQ(byteAt(pane, 100), 0x44);
    EXPECT_EQ(pane.view().selection.start(), 100u);
    EXPECT_EQ(pane.view().selection.end(), 100u);
    EXPECT_EQ(pane.view().editState, EditState::LowNibble);

    EXPECT_EQ(typeCharacter(pane, U'b', host), TypeOutcome::Written);
    EXPECT_EQ(byteAt(pane, 100), 0x4B);
    EXPECT_EQ(pane.view().selection.start(), 101u);
    EXPECT_EQ(pane.view().selection.end(), 101u);
    EXPECT_EQ(pane.view().editState, EditState::HighNibble);
    // The second digit rewrites the patch of the first instead of adding another, which is why a
    // single undo restores 0x64.
    EXPECT_EQ(pane.patches().count(), 1u) << "one patch for both digits";
    EXPECT_EQ(pane.patches().newest().bytes, std::vector<Byte>{0x4B});
    EXPECT_EQ(host.refreshes, 2);

    EXPECT_TRUE(pane.undo());
    EXPECT_EQ(byteAt(pane, 100), 100) << "one undo takes back the whole byte";
    EXPECT_FALSE(pane.hasPatches());
    // Undo restores the bytes but does not move the selection back.
    EXPECT_EQ(pane.view().selection.start(), 101u);
}

TEST_F(PaneInputTest, EachTypedByteIsItsOwnUndoStep) {
    // 12 34 typed from 100, then 5 alone at 102; a digit equal to the old
    // one (the 6 over 0x66 at 102) is still part of its byte's step.
    pane.view().setSelection(100, 1);
    // Two digits fill 100 with 0x12, two fill 101 with 0x34, and the 6 is the high digit of 102,
    // where it leaves 0x66 as it was.
    for (const char32_t digit : {U'1', U'2', U'3', U'4', U'6'}) {
        ASSERT_EQ(typeCharacter(pane, digit, host), TypeOutcome::Written);
    }
    ASSERT_EQ(byteAt(pane, 102), 0x66);
    // The first undo changes no visible byte: it takes back the digit that equalled the old one.
    // If that digit had made no step, this undo would have removed the 0x34 at 101.
    EXPECT_TRUE(pane.undo());
    EXPECT_EQ(byteAt(pane, 102), 0x66);
    EXPECT_EQ(byteAt(pane, 101), 0x34);
    EXPECT_TRUE(pane.undo());
    EXPECT_EQ(byteAt(pane, 101), 101);
    EXPECT_EQ(byteAt(pane, 100), 0x12);
    EXPECT_TRUE(pane.undo());
    EXPECT_FALSE(pane.hasPatches());

    // A low digit after some other edit (a paste between the digits) starts
    // a step of its own.
    pane.view().setSelection(200, 1);
    ASSERT_EQ(typeCharacter(pane, U'A', host), TypeOutcome::Written);
    const Byte pasted = 0x99;
    // The paste becomes the newest patch, so the low digit below can no longer join the patch of
    // the high one.
    pane.addPatch(300, 1, &pasted);
    ASSERT_EQ(typeCharacter(pane, U'B', host), TypeOutcome::Written);
    EXPECT_TRUE(pane.undo());
    // A single undo took back only the low digit. Had that digit been merged into the newest
    // patch, the paste would be gone or altered.
    EXPECT_EQ(byteAt(pane, 300), 0x99);
}

TEST_F(PaneInputTest, ALowDigitAfterAnUndoNeverRewritesAnOlderPatch) {
    // 0x12 typed at 100; then a high digit there, taken back by Undo while
    // the pane waits for its low digit: the newest patch is the older byte's
    // again, one byte at the same place, and must stay as it was.
    pane.view().setSelection(100, 1);
    ASSERT_EQ(typeCharacter(pane, U'1', host), TypeOutcome::Written);
    ASSERT_EQ(typeCharacter(pane, U'2', host), TypeOutcome::Written);
    // The finished byte moved the selection to 101, so it is put back on 100 for a second round.
    pane.view().setSelection(100, 1);
    ASSERT_EQ(typeCharacter(pane, U'4', host), TypeOutcome::Written);
    ASSERT_TRUE(pane.undo());
    ASSERT_EQ(byteAt(pane, 100), 0x12);
    // The undo left the pane waiting for a low digit, so b goes into the low half of the restored
    // 0x12 and makes 0x1B. Matching the newest patch by address and length alone would wrongly
    // accept the patch of 0x12 here.
    ASSERT_EQ(typeCharacter(pane, U'b', host), TypeOutcome::Written);
    EXPECT_EQ(byteAt(pane, 100), 0x1B);
    EXPECT_EQ(pane.patches().count(), 2u);
    EXPECT_TRUE(pane.undo());
    EXPECT_EQ(byteAt(pane, 100), 0x12) << "the older byte's patch is untouched";
}

TEST_F(PaneInputTest, EscapeTakesBackAHalfTypedByte) {
    pane.view().setSelection(100, 1);
    ASSERT_EQ(typeCharacter(pane, U'7', host), TypeOutcome::Written);
    ASSERT_EQ(byteAt(pane, 100), 0x74);
    // True means that a half-typed byte was there and has been taken back: its patch is gone, 0x64
    // is back and the pane expects a high digit again. A second call finds nothing to cancel and
    // returns false.
    EXPECT_TRUE(cancelHalfTypedByte(pane, host));
    EXPECT_EQ(byteAt(pane, 100), 100);
    EXPECT_EQ(pane.view().editState, EditState::HighNibble);
    EXPECT_FALSE(pane.hasPatches());
    EXPECT_FALSE(cancelHalfTypedByte(pane, host)) << "nothing half typed any more";
    ASSERT_EQ(typeCharacter(pane, U'1', host), TypeOutcome::Written);
    EXPECT_EQ(byteAt(pane, 100), 0x14) << "the next digit is the high one";
}

TEST_F(PaneInputTest, HexDigitsOfEveryKind) {
    struct Case {
        char32_t character;
        int value;
    };
    const Case cases[] = {{U'0', 0}, {U'9', 9}, {U'a', 10}, {U'f', 15}, {U'A', 10}, {U'F', 15}};
    Address address = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.character));
        pane.view().setSelection(address, 1);
        ASSERT_EQ(typeCharacter(pane, c.character, host), TypeOutcome::Written);
        // The same digit goes through both the high and the low path, so a gives 10 * 16 + 10 =
        // 170, or 0xAA.
        ASSERT_EQ(typeCharacter(pane, c.character, host), TypeOutcome::Written);
        EXPECT_EQ(byteAt(pane, address), c.value * 16 + c.value);
        ++address;
    }
}

TEST_F(PaneInputTest, ANonDigitInHexEntryChangesNothing) {
    // The punctuation sits directly beside the digit ranges in the character table: / and : around
    // 0 to 9, @ before A, ` before a; G and g follow the last valid letters. A range check that is
    // off by one shows up here.
    for (const char32_t character : {U'g', U'G', U' ', U'\r', U'/', U':', U'@', U'`', U'\u00E9'}) {
        SCOPED_TRACE(static_cast<std::uint32_t>(character));
        EXPECT_EQ(typeCharacter(pane, character, host), TypeOutcome::PassedOn);
    }
    // While a byte is half typed, a wrong character must not end the wait for its low digit.
    pane.view().editState = EditState::LowNibble;
    EXPECT_EQ(typeCharacter(pane, U'x', host), TypeOutcome::PassedOn);
    EXPECT_EQ(pane.view().editState, EditState::LowNibble);
    EXPECT_FALSE(pane.hasPatches());
    EXPECT_EQ(pane.view().selection.start(), 100u);
    EXPECT_EQ(host.refreshes, 0);
}

// The data ends at 255, so there is no old low digit to keep at 300: the 7 gives 0x70, and the
// buffer grows to 301 bytes to hold that address.
TEST_F(PaneInputTest, AHexDigitPastTheDataReadsTheOldByteAsZero) {
    pane.view().setSelection(300, 1);
    ASSERT_EQ(typeCharacter(pane, U'7', host), TypeOutcome::Written);
    EXPECT_EQ(byteAt(pane, 300), 0x70);
    EXPECT_EQ(pane.size, 301u) << "the patch enlarges the buffer";
}

TEST_F(PaneInputTest, CharacterEntryWritesOneByteAndMovesOn) {
    struct Case {
        const char* name;
        char32_t character;
        Byte written;
    };
    const Case cases[] = {
        {"letter", U'A', 0x41},
        {"space", U' ', 0x20},
        {"the first shown after the space", U'!', 0x21},
        {"the last shown", U'~', 0x7E},
        {"the dot shown for unshown bytes, as itself", U'.', 0x2E},
        {"Latin-1: its byte", U'\u00E9', 0xE9},
        {"the last Latin-1 letter", U'\u00FF', 0xFF},
    };
    Address address = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane.view().setSelection(address, 4); // a longer selection collapses to the byte after
        pane.view().editState = EditState::Character;
        EXPECT_EQ(typeCharacter(pane, c.character, host), TypeOutcome::Written);
        EXPECT_EQ(byteAt(pane, address), c.written);
        EXPECT_EQ(pane.view().selection.start(), address + 1);
        EXPECT_EQ(pane.view().selection.end(), address + 1);
        EXPECT_EQ(pane.view().editState, EditState::Character);
        ++address;
    }
    // The bytes lie side by side from 10 on, yet each has its own patch: typed characters are not
    // merged into a run.
    EXPECT_EQ(pane.patches().count(), std::size(cases));
}

TEST_F(PaneInputTest, ControlCharactersWriteNothingInEitherColumn) {
    // What Escape, Return, BackSpace, Delete and Tab send as their text.
    const char32_t controls[] = {U'\x1B', U'\r', U'\n', U'\b', U'\x7F', U'\t', U'\0', U'\x85', U'\x9F'};
    for (const EditState state : {EditState::Character, EditState::HighNibble, EditState::LowNibble}) {
        for (const char32_t control : controls) {
            SCOPED_TRACE(static_cast<int>(control));
            // Set anew for each character, so a failure with one cannot shift the starting point
            // of the next.
            pane.view().setSelection(10, 1);
            pane.view().editState = state;
            EXPECT_EQ(typeCharacter(pane, control, host), TypeOutcome::PassedOn);
            EXPECT_EQ(pane.view().selection.start(), 10u);
        }
    }
    EXPECT_FALSE(pane.hasPatches());
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(PaneInputTest, CharacterEntryRefusesCharactersBeyondOneByte) {
    // Their low 8 bits are some other character: writing those would put
    // into the data something else than was typed.
    struct Case {
        const char* name;
        char32_t character;
    };
    const Case cases[] = {
        {"the first beyond Latin-1", U'\u0100'},          {"the euro sign, low 8 bits 0xAC", U'\u20AC'},
        {"a letter whose low 8 bits are 'A'", U'\u0141'}, {"a character whose low 8 bits are '.'", U'\u2E2E'},
        {"past the basic plane", U'\U0001F600'},
    };
    pane.view().editState = EditState::Character;
    pane.view().setSelection(10, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused differs from PassedOn: a control character is handed on as not being text for
        // the pane, while these are text that one byte cannot hold. Cutting U+0141 to 8 bits would
        // write 0x41, an A.
        EXPECT_EQ(typeCharacter(pane, c.character, host), TypeOutcome::Refused);
    }
    EXPECT_FALSE(pane.hasPatches());
    EXPECT_EQ(pane.view().selection.start(), 10u);
    // The whole four-byte selection survives, whereas an accepted character would have collapsed
    // it.
    EXPECT_EQ(pane.view().selection.end(), 13u);
    EXPECT_EQ(pane.view().editState, EditState::Character);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(PaneInputTest, FocusActivatesWithoutARefresh) {
    // Called directly, as for a focus-in that no press caused, so the activation has to come from
    // focusPane and not from a focus request.
    focusPane(pane, host);
    EXPECT_EQ(host.activePane, &pane);
    EXPECT_EQ(host.refreshes, 0);
}

// Adds a fixed geometry and helpers that aim at a byte by its address. Press, move and release
// share one dragging flag, as the calls of a real gesture would, so a test has to finish a drag
// before it starts another.
class PaneStylusTest : public PaneInputTest {
protected:
    void SetUp() override {
        PaneInputTest::SetUp();
        // 8 bytes per row; hex column 35..203, character column 203..259.
        geometry = computeMetrics(Rect{0, 0, 7, 13}, 280, test::layoutOf(1));
        // hexPoint has 8 bytes a row built in, so another width would make it aim at the wrong
        // bytes.
        ASSERT_EQ(geometry.bytesPerRow, 8u);
        pane.setTop(0);
    }

    // The point of the hex cell of address (on the screen from top 0).
    [[nodiscard]] static std::pair<int, int> hexPoint(Address address) {
        // A byte takes three 7-wide cells, 21 in all, after the 35 of the offset column, and a row
        // is 13 high; the 3 and the 6 move the point inside the cell. Address 40 is byte 0 of row
        // 5, at (38, 71).
        return {35 + static_cast<int>(address % 8) * 21 + 3, static_cast<int>(address / 8) * 13 + 6};
    }
    bool press(Address address) {
        const auto [x, y] = hexPoint(address);
        return pressPointer(pane, geometry, PointerButton::Left, x, y, dragging, host);
    }
    bool move(Address address) {
        const auto [x, y] = hexPoint(address);
        return movePointer(pane, geometry, x, y, dragging, host);
    }
    bool release(Address address) {
        const auto [x, y] = hexPoint(address);
        return releasePointer(pane, geometry, PointerButton::Left, x, y, dragging, host);
    }

    PaneGeometry geometry;
    // Owned by the caller and passed to the three pointer functions: a press sets it, a release
    // clears it, and a move does nothing while it is false.
    bool dragging = false;
};

TEST_F(PaneStylusTest, PressStartsASelectionInHexEntry) {
    pane.view().setSelection(20, 1);
    pane.view().editState = EditState::Character;
    EXPECT_TRUE(press(40));
    EXPECT_EQ(pane.view().selection.start(), 40u);
    // Until the first move or the release, the selection can therefore run backwards, here from 40
    // to 20.
    EXPECT_EQ(pane.view().selection.end(), 20u) << "the press leaves the end alone";
    EXPECT_EQ(pane.view().editState, EditState::HighNibble);
    EXPECT_TRUE(dragging);
    EXPECT_EQ(host.activePane, &pane);
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(PaneStylusTest, PressInTheCharacterColumnStartsCharacterEntry) {
    struct Case {
        const char* name;
        int x;
        EditState state;
    };
    // 202 and 203 are the two sides of the border between the columns. Points outside both count
    // for the nearer one: the offsets as hex, the blank space right of 259 as characters.
    const Case cases[] = {
        {"offset column", 10, EditState::HighNibble},
        {"last hex cell", 202, EditState::HighNibble},
        {"first character cell", 203, EditState::Character},
        {"right of the characters", 275, EditState::Character},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pressPointer(pane, geometry, PointerButton::Left, c.x, 0, dragging, host));
        EXPECT_EQ(pane.view().editState, c.state);
        // Without the release the next press would be ignored as a second one during a drag.
        ASSERT_TRUE(releasePointer(pane, geometry, PointerButton::Left, c.x, 0, dragging, host));
    }
}

TEST_F(PaneStylusTest, DraggingForwardMovesTheEnd) {
    press(20);
    EXPECT_TRUE(move(25));
    EXPECT_TRUE(move(30));
    EXPECT_TRUE(release(30));
    EXPECT_EQ(pane.view().selection.start(), 20u);
    EXPECT_EQ(pane.view().selection.end(), 30u);
    EXPECT_FALSE(dragging);
}

TEST_F(PaneStylusTest, DraggingBackwardMovesTheStartDownWithTheStylus) {
    press(40);
    // The pressed byte is not kept as an anchor: moving below the start pulls both ends to 30, and
    // a later move up shifts only the end.
    move(30);
    EXPECT_EQ(pane.view().selection.start(), 30u);
    EXPECT_EQ(pane.view().selection.end(), 30u);
    move(35); // the lowest byte reached, not the pressed one, stays the start
    release(35);
    EXPECT_EQ(pane.view().selection.start(), 30u);
    EXPECT_EQ(pane.view().selection.end(), 35u);
}

TEST_F(PaneStylusTest, AReleaseWithoutAMoveCanLeaveTheSelectionReversed) {
    press(40);
    // The release sets the end but, unlike a move, does not pull the start down. Code that reads a
    // selection cannot take for granted that its start comes first.
    release(38);
    EXPECT_EQ(pane.view().selection.start(), 40u);
    EXPECT_EQ(pane.view().selection.end(), 38u);
}

TEST_F(PaneStylusTest, DraggingAboveThePaneSelectsRowsBeforeTheTop) {
    pane.setTop(80);
    ASSERT_TRUE(pressPointer(pane, geometry, PointerButton::Left, 38, 6, dragging, host));
    EXPECT_EQ(pane.view().selection.start(), 80u);
    // Rows are 13 high, so -20 lies in the second row above the top: 80 - 2 * 8 = 64. Division
    // that rounds toward zero would give one row and 72.
    ASSERT_TRUE(movePointer(pane, geometry, 38, -20, dragging, host)); // two rows above
    EXPECT_EQ(pane.view().selection.start(), 64u);
    EXPECT_EQ(pane.view().selection.end(), 64u);
    // A hundred rows up would be 800 bytes before 80. Addresses are unsigned, so the result has to
    // be stopped at 0 before it wraps.
    ASSERT_TRUE(movePointer(pane, geometry, 38, -13 * 100, dragging, host));
    EXPECT_EQ(pane.view().selection.start(), 0u) << "never below address 0";
    ASSERT_TRUE(movePointer(pane, geometry, 38 + 21, 6, dragging, host));
    ASSERT_TRUE(releasePointer(pane, geometry, PointerButton::Left, 38 + 21, 6, dragging, host));
    EXPECT_EQ(pane.view().selection.start(), 0u);
    EXPECT_EQ(pane.view().selection.end(), 81u);
}

TEST_F(PaneStylusTest, ASecondPressWhileDraggingIsIgnored) {
    press(20);
    move(24);
    // The press and the move have already asked for refreshes; clearing the count leaves only what
    // the second press does.
    host.refreshes = 0;
    // The ignored press does not end the drag either: the release at 26 still completes the
    // selection that began at 20.
    EXPECT_FALSE(press(50));
    EXPECT_EQ(pane.view().selection.start(), 20u);
    EXPECT_EQ(host.refreshes, 0);
    release(26);
    EXPECT_EQ(pane.view().selection.start(), 20u);
    EXPECT_EQ(pane.view().selection.end(), 26u);
}

TEST_F(PaneStylusTest, MovesWithoutAPressDoNothing) {
    pane.view().setSelection(5, 3);
    // With no drag under way the move returns false and the selection 5 to 7 stays, so hovering
    // over the pane cannot alter it.
    EXPECT_FALSE(move(30));
    EXPECT_EQ(pane.view().selection.start(), 5u);
    EXPECT_EQ(pane.view().selection.end(), 7u);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(PaneStylusTest, TheOtherButtonChangesNeitherFocusNorSelection) {
    BufferPane otherPane;
    host.takeFocus(otherPane);
    // Giving the other pane the focus has itself counted as an activation, so the count starts
    // again here.
    host.activations = 0;
    pane.view().setSelection(5, 3);
    pane.view().editState = EditState::Character;
    EXPECT_FALSE(pressPointer(pane, geometry, PointerButton::Other, 38, 6, dragging, host));
    EXPECT_FALSE(releasePointer(pane, geometry, PointerButton::Other, 38, 6, dragging, host));
    EXPECT_EQ(host.activePane, &otherPane);
    EXPECT_EQ(host.activations, 0);
    EXPECT_EQ(pane.view().selection.start(), 5u);
    EXPECT_EQ(pane.view().selection.end(), 7u);
    EXPECT_EQ(pane.view().editState, EditState::Character);
    EXPECT_FALSE(dragging);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(PaneStylusTest, APressInTheFocusedPaneKeepsItActive) {
    press(10);
    release(10);
    press(12);
    release(12);
    // Activation comes through the focus change: the first press takes the focus and activates the
    // pane, while the second finds it focused already and causes no focus-in.
    EXPECT_EQ(host.activations, 1) << "the focus did not move the second time";
}

TEST_F(PaneStylusTest, TypingAfterAPressInTheCharacterColumn) {
    // The point is two 7-wide cells into the character column and one 13-high row down: 8 + 2 =
    // address 10. The press also switches to character entry, without which z would be passed on
    // as no hex digit.
    ASSERT_TRUE(pressPointer(pane, geometry, PointerButton::Left, 203 + 7 * 2, 13, dragging, host));
    ASSERT_TRUE(releasePointer(pane, geometry, PointerButton::Left, 203 + 7 * 2, 13, dragging, host));
    ASSERT_EQ(pane.view().selection.start(), 10u);
    ASSERT_EQ(typeCharacter(pane, U'z', host), TypeOutcome::Written);
    EXPECT_EQ(byteAt(pane, 10), 'z');
    EXPECT_EQ(pane.view().selection.start(), 11u);
}

class PaneScrollTest : public PaneInputTest {};

TEST_F(PaneScrollTest, CodesAtTheEnds) {
    // One unit of the scroll bar stands for 16 bytes here, whatever the row width, so a reported
    // position is the top address divided by 16 and rounded down.
    pane.setRange(true, 0, 0); // a 256-byte file: scroll range 0..16
    ASSERT_EQ(view.range, 16u);
    struct Step {
        const char* name;
        ScrollCode code;
        // Counts only for the two thumb codes; the end scroll step passes 3 and the top stays
        // where it was.
        std::uint64_t trackPosition;
        Address top;
        std::uint64_t position;
    };
    // The steps build on one another, each starting from the top the last one left. Rows are 6
    // bytes and a page is 8 rows, so a page down from 6 gives 54. A thumb at 5 means byte 80,
    // which is lowered to 78, a multiple of 6, and reported as 78 / 16 = 4.
    const Step steps[] = {
        {"line up at 0 stays at 0", ScrollCode::LineUp, 0, 0, 0},
        {"page up at 0 stays at 0", ScrollCode::PageUp, 0, 0, 0},
        {"line down", ScrollCode::LineDown, 0, 6, 0},
        {"page down", ScrollCode::PageDown, 0, 54, 3},
        {"thumb to 5 lands on a row from the base", ScrollCode::ThumbTrack, 5, 78, 4},
        {"bottom is past the data", ScrollCode::Bottom, 0, 256, 16},
        {"line down past the end goes on", ScrollCode::LineDown, 0, 262, 16},
        {"end scroll leaves it", ScrollCode::EndScroll, 3, 262, 16},
        {"top", ScrollCode::Top, 0, 0, 0},
        {"thumb to the end", ScrollCode::ThumbPosition, 16, 252, 15},
        {"line up", ScrollCode::LineUp, 0, 246, 15},
    };
    const Address startBefore = pane.view().selection.start();
    const Address endBefore = pane.view().selection.end();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(scrollPane(pane, step.code, step.trackPosition, 6), step.top);
        EXPECT_EQ(pane.view().topAddress, step.top);
        // Stops the test if nothing was reported, since back() must not be called on an empty
        // vector.
        ASSERT_FALSE(view.positions.empty());
        EXPECT_EQ(view.positions.back(), step.position);
    }
    EXPECT_EQ(pane.view().selection.start(), startBefore) << "scrolling leaves the selection";
    EXPECT_EQ(pane.view().selection.end(), endBefore);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(PaneScrollTest, AProcessPagesUpBelowItsBase) {
    pane.setRange(true, 0x10000, 0x2000000);
    // Eight rows of 8 bytes are 0x40, so the top goes from 0x10000 to 0xFFC0: the base does not
    // limit it. The distance from the base would be negative, and the reported position is held at
    // 0 instead of wrapping.
    EXPECT_EQ(scrollPane(pane, ScrollCode::PageUp, 0, 8), 0xFFC0u);
    EXPECT_EQ(view.positions.back(), 0u) << "the scroll box sits at 0 below the base";
}

TEST_F(PaneScrollTest, TheWheelScrollsByLines) {
    pane.setTop(100);
    // Positive counts go down and negative ones up, in whole rows of 8 from wherever the top is:
    // 100 + 24 = 124, then 124 - 16 = 108. The top is not aligned to a row, and going up stops at
    // 0.
    EXPECT_EQ(scrollPaneByLines(pane, 3, 8), 124u);
    EXPECT_EQ(scrollPaneByLines(pane, -2, 8), 108u);
    EXPECT_EQ(scrollPaneByLines(pane, -100, 8), 0u);
    EXPECT_EQ(pane.view().topAddress, 0u);
}

} // namespace
} // namespace tav
