/*
 * Builds one constant table with a row for each command and answers lookups into it. A row joins
 * texts and keys with plain function pointers: small rules that read the state to grey or check an
 * item, and the function that runs it. Those pointers have fixed arguments, so commands that
 * differ in a single value, such as a view, a copy format or a bookmark number, are instances of
 * one template. Lookup goes by position, the enumerator's value being the row's index, so the enum
 * and the table must change together; a compile-time check enforces it.
 */
#include "commands/commands.h"

#include "commands/align_commands.h"
#include "commands/analysis_commands.h"
#include "commands/color_scheme.h"
#include "commands/data_commands.h"
#include "commands/find_all_command.h"
#include "commands/inspector_commands.h"
#include "commands/layout_commands.h"
#include "commands/pane_link.h"
#include "commands/patch_file_commands.h"
#include "commands/recovery.h"
#include "commands/row_width.h"
#include "commands/scan_commands.h"
#include "commands/shell_commands.h"
#include "commands/structure_commands.h"
#include "commands/view_panels.h"

#include <array>

namespace tav {

namespace {

// Enabled rules.
bool hasPatches(const AppState& state, const UserInterface&) {
    // Undo, Undo All and Export Patches share this rule, so they are enabled and greyed together.
    // It asks the active pane alone: patches in the other pane do not enable them.
    return state.activePane->hasPatches();
}

// Redo has its own rule because it can be possible when there is nothing to undo, for instance
// after each edit has been undone.
bool canRedo(const AppState& state, const UserInterface&) {
    return state.activePane->canRedo();
}

// A selection length of 0 is one that wrapped round (end just before start).
bool hasSelection(const AppState& state, const UserInterface&) {
    // Copy and the Copy As items share this rule, so a new copy format's row should name it too.
    return state.activePane->view().selection.length() != 0;
}

// A process's memory or a disk cannot grow or shrink.
bool canMoveBytes(const AppState& state, const UserInterface&) {
    // The pane answers with a reason why its bytes cannot move, and an empty reason means they
    // can. Both Insert from Input and Delete the Selection depend on it; overwriting commands such
    // as Fill do not.
    return state.activePane->whyLayoutIsFixed().empty();
}

// Tests that the optional holds a value, not how many bytes are in it. Paste Special has no such
// rule and stays enabled without one.
bool hasClipboard(const AppState& state, const UserInterface&) {
    return state.clipboardBytes.has_value();
}

// Asks the user interface rather than the state, since whether the display can turn is no property
// of the panes or the settings.
bool canRotate(const AppState&, const UserInterface& ui) {
    return ui.canRotateDisplay();
}

// Check rules.
bool screenRotated(const AppState& state) {
    // The settings keep switches as integers: 0 is off, and any other value shows the check mark.
    return state.settings.rotateScreen != 0;
}

// Reads the same field that switchExitOnClose writes, so the mark follows the switch at the next
// look.
bool exitsOnClose(const AppState& state) {
    return state.settings.exitOnClose != 0;
}

// The scheme is a template argument because the table's checked pointer passes nothing but the
// state. The three colour rows compare one field with different values, so at most one of them is
// checked, as with radio buttons.
template <ColorScheme scheme> bool schemeIs(const AppState& state) {
    return state.colorScheme == scheme;
}

// A view's row names the same View here and in toggleView. If the two differed, the item would
// switch one view and show the mark of another.
template <View view> bool shownView(const AppState& state) {
    return viewShown(state, view);
}

// Gives each view a function of the form the run column needs. A new view takes a row with its own
// instance, not another function.
template <View view> int toggleView(AppState& state, UserInterface& ui) {
    return toggleViewCommand(state, ui, view);
}

// Binds the format at compile time: copyAsCommand<CopyFormat::Hex> calls copySelectionAs with Hex.
// Its result is passed on as the command's result.
template <CopyFormat format> int copyAsCommand(AppState& state, UserInterface& ui) {
    return copySelectionAs(state, ui, format);
}

// Looks at the match list kept for the active pane and tests ran, not the number of matches.
// Switching to the other pane can therefore grey Export Matches or enable it.
bool hasMatchList(const AppState& state, const UserInterface&) {
    return state.matches(*state.activePane).ran;
}

// Calls findAllCommand with just the state and the interface, which gives the table a function of
// exactly the type the run column takes.
int findAll(AppState& state, UserInterface& ui) {
    return findAllCommand(state, ui);
}

// Enables Link Panes by the setting that Show Differences displays as its check mark. The link's
// own mark comes from another field, linkPanes, so being greyed and being checked are decided
// separately.
bool differencesShown(const AppState& state, const UserInterface&) {
    return state.settings.showDiffs != 0;
}

// Looks at both panes, whichever is active, because aligning concerns the two together: one
// process in either pane is enough to grey the item.
bool neitherIsAProcess(const AppState& state, const UserInterface&) {
    return !state.upperPane.isProcess() && !state.lowerPane.isProcess();
}

// The alignment is an optional, so its presence alone means the panes are aligned and Unalign has
// something to undo.
bool panesAligned(const AppState& state, const UserInterface&) {
    return state.alignment.has_value();
}

// Read from the state itself, unlike the switches that flagSet reads from the settings.
bool linkPanesOn(const AppState& state) {
    return state.linkPanes;
}

// Takes a pointer to a settings member as its argument, so flagSet<&Settings::zoomIn> is the check
// rule for Zoom In without a function of its own. It fits std::int32_t members alone; a setting of
// another type needs its own rule.
template <std::int32_t Settings::*flag> bool flagSet(const AppState& state) {
    return state.settings.*flag != 0;
}

// Reports 1, handled, since showing the box cannot be refused or cancelled here.
int about(AppState&, UserInterface& ui) {
    ui.showAbout();
    return 1;
}

// Writes just 0 or 1: 0 becomes 1, and any other value, say 5, becomes 0. That agrees with
// exitsOnClose, which takes every non-zero value as on.
int switchExitOnClose(AppState& state, UserInterface&) {
    state.settings.exitOnClose = state.settings.exitOnClose == 0 ? 1 : 0;
    return 1;
}

// The number must match the row's enumerator: bookmarkJump(3) gives Bookmark0 + 3, which finds the
// row of Bookmark3, and that row must run jumpToBookmark<3>. The order check compares enumerators
// and would not notice a wrong number here.
template <int n> int jumpToBookmark(AppState& state, UserInterface& ui) {
    return jumpToBookmarkCommand(state, ui, n);
}

using enum Command;

// In menu order within each menu: File, its Other submenu, Edit, View, Help.
constexpr CommandRow ROWS[] = {
    {.command = New, .label = "&New", .menu = Menu::File, .batchWord = "new", .run = newCommand},
    {.command = OpenFile,
     .label = "&Open File",
     .menu = Menu::File,
     .shortcuts = "Ctrl+O",
     .run = openFileCommand},
    {.command = OpenAtAddress,
     .label = "Open at &Address",
     .menu = Menu::File,
     .shortcuts = "Ctrl+Alt+O",
     .run = openAtAddressCommand},
    {.command = OpenProcess,
     .label = "Open &Process",
     .menu = Menu::File,
     .shortcuts = "Ctrl+Shift+O",
     .run = openProcessCommand},
    {.command = OpenFormat, .label = "Open &Format...", .menu = Menu::File, .run = openFormatCommand},
    {.command = Refresh,
     .label = "&Refresh",
     .menu = Menu::File,
     .shortcuts = "F5",
     .batchWord = "refresh",
     .run = refreshCommand},
    {.command = Save, .label = "&Save...", .menu = Menu::File, .shortcuts = "Ctrl+S", .run = saveCommand},
    {.command = ExportPatches,
     .label = "&Export Patches...",
     .menu = Menu::File,
     .separatorBefore = true,
     .shortcuts = "Ctrl+E",
     .enabled = hasPatches,
     .run = exportPatchesCommand},
    {.command = ImportPatches,
     .label = "&Import Patches...",
     .menu = Menu::File,
     .shortcuts = "Ctrl+I",
     .run = importPatchesCommand},
    {.command = ExportMatches,
     .label = "Export &Matches...",
     .menu = Menu::File,
     .enabled = hasMatchList,
     .run = exportMatchesCommand},
    {.command = RotateScreen,
     .label = "&Rotate Screen",
     .menu = Menu::Other,
     .separatorBefore = true,
     .besideWork = true,
     .enabled = canRotate,
     .checked = screenRotated,
     .run = rotateScreenCommand},
    {.command = ExitOnClose,
     .label = "E&xit on Close",
     .menu = Menu::Other,
     .besideWork = true,
     .checked = exitsOnClose,
     .run = switchExitOnClose},
    {.command = RecoverEdits,
     .label = "Re&cover Edits...",
     .menu = Menu::Other,
     .separatorBefore = true,
     .run = recoverEditsCommand},
    {.command = Exit,
     .label = "E&xit",
     .menu = Menu::File,
     .separatorBefore = true,
     .shortcuts = "Ctrl+Q",
     .run = exitCommand},

    {.command = Undo,
     .label = "&Undo",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+Z",
     .enabled = hasPatches,
     .run = undoCommand},
    {.command = Redo,
     .label = "&Redo",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+Shift+Z; Ctrl+Y",
     .batchWord = "redo",
     .enabled = canRedo,
     .run = redoCommand},
    {.command = UndoAll,
     .label = "Undo A&ll",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+Alt+Z",
     .enabled = hasPatches,
     .run = undoAllCommand},
    {.command = Copy,
     .label = "&Copy",
     .menu = Menu::Edit,
     .separatorBefore = true,
     .shortcuts = "Ctrl+C",
     .batchWord = "copy",
     .enabled = hasSelection,
     .run = copyCommand},
    {.command = CopyAsC,
     .label = "&C Array",
     .menu = Menu::CopyAs,
     .enabled = hasSelection,
     .run = copyAsCommand<CopyFormat::C>},
    {.command = CopyAsPython,
     .label = "&Python Bytes",
     .menu = Menu::CopyAs,
     .enabled = hasSelection,
     .run = copyAsCommand<CopyFormat::Python>},
    {.command = CopyAsBase64,
     .label = "&Base64",
     .menu = Menu::CopyAs,
     .enabled = hasSelection,
     .run = copyAsCommand<CopyFormat::Base64>},
    {.command = CopyAsHex,
     .label = "&Hex String",
     .menu = Menu::CopyAs,
     .enabled = hasSelection,
     .run = copyAsCommand<CopyFormat::Hex>},
    {.command = CopyAsGo,
     .label = "&Go Slice",
     .menu = Menu::CopyAs,
     .enabled = hasSelection,
     .run = copyAsCommand<CopyFormat::Go>},
    {.command = CopyAsRust,
     .label = "&Rust Array",
     .menu = Menu::CopyAs,
     .enabled = hasSelection,
     .run = copyAsCommand<CopyFormat::Rust>},
    {.command = Paste,
     .label = "&Paste",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+V",
     .batchWord = "paste",
     .enabled = hasClipboard,
     .run = pasteCommand},
    {.command = PasteSpecial,
     .label = "Paste Sp&ecial",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+Shift+V",
     .run = pasteSpecialCommand},
    {.command = InsertBytes,
     .label = "Insert fro&m Input",
     .menu = Menu::Edit,
     .enabled = canMoveBytes,
     .run = insertCommand},
    // Delete in a pane deletes too; a key of the window would take Delete
    // from the input box.
    {.command = DeleteBytes,
     .label = "Delete t&he Selection",
     .menu = Menu::Edit,
     .batchWord = "delete",
     .enabled = canMoveBytes,
     .run = deleteCommand},
    {.command = SelectAll,
     .label = "Selec&t All",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+A",
     .run = selectAllCommand},
    {.command = Find,
     .label = "&Find...",
     .menu = Menu::Edit,
     .separatorBefore = true,
     .shortcuts = "Ctrl+F",
     .run = findCommand},
    {.command = FindAll, .label = "Find &All", .menu = Menu::Edit, .shortcuts = "Ctrl+Alt+F", .run = findAll},
    {.command = FindNext,
     .label = "Find &Next",
     .menu = Menu::Edit,
     .shortcuts = "F3",
     .batchWord = "next",
     .run = findNextCommand},
    {.command = FindPrevious,
     .label = "Find Pre&vious",
     .menu = Menu::Edit,
     .shortcuts = "Shift+F3",
     .batchWord = "previous",
     .run = findPreviousCommand},
    {.command = FindNextDifference,
     .label = "Find Next &Difference",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+D",
     .run = findNextDifferenceCommand},
    {.command = FindPreviousDifference,
     .label = "Find Previ&ous Difference",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+Shift+D",
     .run = findPreviousDifferenceCommand},
    {.command = GoToAddress,
     .label = "&Go To...",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+G",
     .besideWork = true,
     .run = goToAddressCommand},
    {.command = BackToStart,
     .label = "&Back to Start",
     .menu = Menu::Edit,
     .batchWord = "start",
     .run = backToStartCommand},
    {.command = ShowInput,
     .label = "&Input",
     .menu = Menu::Edit,
     .separatorBefore = true,
     .besideWork = true,
     .checked = flagSet<&Settings::showInput>,
     .run = showInputCommand},
    {.command = ZoomIn,
     .label = "&Zoom In",
     .menu = Menu::Edit,
     .besideWork = true,
     .checked = flagSet<&Settings::zoomIn>,
     .run = zoomInCommand},
    {.command = ShowDifferences,
     .label = "Difference&s",
     .menu = Menu::Edit,
     .shortcuts = "Ctrl+M",
     .besideWork = true,
     .checked = flagSet<&Settings::showDiffs>,
     .run = showDifferencesCommand},

    {.command = Inspector,
     .label = "&Inspector",
     .menu = Menu::View,
     .shortcuts = "F9",
     .besideWork = true,
     .checked = shownView<View::Inspector>,
     .run = toggleView<View::Inspector>},
    {.command = Structure,
     .label = "&Structure",
     .menu = Menu::View,
     .shortcuts = "F8",
     .besideWork = true,
     .checked = shownView<View::Structure>,
     .run = toggleView<View::Structure>},
    {.command = Map,
     .label = "Ma&p",
     .menu = Menu::View,
     .shortcuts = "F7",
     .besideWork = true,
     .checked = shownView<View::Map>,
     .run = toggleView<View::Map>},
    {.command = SelectionPanel,
     .label = "Selecti&on",
     .menu = Menu::View,
     .besideWork = true,
     .checked = shownView<View::SelectionPanel>,
     .run = toggleView<View::SelectionPanel>},
    {.command = DisassemblyPanel,
     .label = "&Disassembly",
     .menu = Menu::View,
     .besideWork = true,
     .checked = shownView<View::DisassemblyPanel>,
     .run = toggleView<View::DisassemblyPanel>},
    {.command = Results,
     .label = "&Results",
     .menu = Menu::View,
     .besideWork = true,
     .checked = shownView<View::Results>,
     .run = toggleView<View::Results>},
    {.command = ScanPanel,
     .label = "Scan &Values",
     .menu = Menu::View,
     .besideWork = true,
     .checked = shownView<View::ScanPanel>,
     .run = toggleView<View::ScanPanel>},
    {.command = LinkPanes,
     .label = "Lin&k Panes",
     .menu = Menu::View,
     .separatorBefore = true,
     .besideWork = true,
     .enabled = differencesShown,
     .checked = linkPanesOn,
     .run = toggleLinkPanesCommand},
    {.command = AlignPanes,
     .label = "&Align Panes",
     .menu = Menu::View,
     .enabled = neitherIsAProcess,
     .run = alignPanesCommand},
    {.command = Unalign,
     .label = "&Unalign",
     .menu = Menu::View,
     .enabled = panesAligned,
     .run = unalignPanesCommand},
    {.command = DifferencesPanel,
     .label = "Differences Lis&t",
     .menu = Menu::View,
     .besideWork = true,
     .checked = shownView<View::DifferencesPanel>,
     .run = toggleView<View::DifferencesPanel>},
    {.command = LargerFont,
     .label = "&Larger Font",
     .menu = Menu::View,
     .separatorBefore = true,
     .shortcuts = "Ctrl++; Ctrl+=",
     .besideWork = true,
     .run = largerFontCommand},
    {.command = SmallerFont,
     .label = "S&maller Font",
     .menu = Menu::View,
     .shortcuts = "Ctrl+-",
     .besideWork = true,
     .run = smallerFontCommand},
    {.command = NormalFont,
     .label = "&Normal Font",
     .menu = Menu::View,
     .shortcuts = "Ctrl+0",
     .besideWork = true,
     .run = normalFontCommand},
    {.command = ColorsFromDesktop,
     .label = "Colours from D&esktop",
     .menu = Menu::View,
     .separatorBefore = true,
     .besideWork = true,
     .checked = schemeIs<ColorScheme::Desktop>,
     .run = colorsFromDesktopCommand},
    {.command = LightColors,
     .label = "Lig&ht Colours",
     .menu = Menu::View,
     .besideWork = true,
     .checked = schemeIs<ColorScheme::Light>,
     .run = lightColorsCommand},
    {.command = DarkColors,
     .label = "Dark &Colours",
     .menu = Menu::View,
     .besideWork = true,
     .checked = schemeIs<ColorScheme::Dark>,
     .run = darkColorsCommand},
    {.command = BytesPerRowFit,
     .label = "&Fit",
     .menu = Menu::BytesPerRow,
     .separatorBefore = true,
     .besideWork = true,
     .checked = rowWidthChosen<0>,
     .run = rowWidthCommand<0>},
    {.command = BytesPerRow8,
     .label = "&8",
     .menu = Menu::BytesPerRow,
     .besideWork = true,
     .checked = rowWidthChosen<8>,
     .run = rowWidthCommand<8>},
    {.command = BytesPerRow16,
     .label = "1&6",
     .menu = Menu::BytesPerRow,
     .besideWork = true,
     .checked = rowWidthChosen<16>,
     .run = rowWidthCommand<16>},
    {.command = BytesPerRow32,
     .label = "&32",
     .menu = Menu::BytesPerRow,
     .besideWork = true,
     .checked = rowWidthChosen<32>,
     .run = rowWidthCommand<32>},

    {.command = ScanValues,
     .label = "&Scan Values",
     .menu = Menu::Tools,
     .shortcuts = "Ctrl+Alt+V",
     .besideWork = true,
     .run = openScanPanelCommand},

    {.command = ShowKeys,
     .label = "&Keys",
     .menu = Menu::Help,
     .shortcuts = "F1",
     .besideWork = true,
     .run = showKeysCommand},
    {.command = About, .label = "&About", .menu = Menu::Help, .besideWork = true, .run = about},

    {.command = ShowOffsets,
     .besideWork = true,
     .checked = flagSet<&Settings::showOffset>,
     .run = showOffsetsCommand},
    {.command = ShowBytes,
     .besideWork = true,
     .checked = flagSet<&Settings::showBytes>,
     .run = showBytesCommand},
    {.command = ShowCharacters,
     .besideWork = true,
     .checked = flagSet<&Settings::showChars>,
     .run = showCharactersCommand},
    {.command = InsertBookmark, .run = insertBookmarkCommand},
    {.command = Bookmark0, .besideWork = true, .run = jumpToBookmark<0>},
    {.command = Bookmark1, .besideWork = true, .run = jumpToBookmark<1>},
    {.command = Bookmark2, .besideWork = true, .run = jumpToBookmark<2>},
    {.command = Bookmark3, .besideWork = true, .run = jumpToBookmark<3>},
    {.command = Bookmark4, .besideWork = true, .run = jumpToBookmark<4>},
    {.command = Bookmark5, .besideWork = true, .run = jumpToBookmark<5>},
    {.command = Bookmark6, .besideWork = true, .run = jumpToBookmark<6>},
    {.command = Bookmark7, .besideWork = true, .run = jumpToBookmark<7>},
    {.command = ResetBookmarks, .run = resetBookmarksCommand},

    {.command = ClearHistory, .besideWork = true, .run = clearHistoryCommand},
    {.command = GoTo, .besideWork = true, .run = goToCommand},
    {.command = Fill, .run = fillCommand},
    {.command = Write, .run = writeCommand},
    {.command = Xor, .run = xorCommand},
    {.command = And, .run = andCommand},

    {.command = OpenMenuBar,
     .label = "Menu Bar",
     .shortcuts = "F10",
     .besideWork = true,
     .run = openMenuBarCommand},
    {.command = NextArea,
     .label = "Next Pane",
     .shortcuts = "Ctrl+Tab",
     .besideWork = true,
     .run = nextAreaCommand},
    {.command = PreviousArea,
     .label = "Previous Pane",
     .shortcuts = "Ctrl+Shift+Tab; Ctrl+Shift+Backtab",
     .besideWork = true,
     .run = previousAreaCommand},
    {.command = SwitchInsertMode, .label = "Insert Mode", .shortcuts = "Ins", .run = switchInsertModeCommand},

    {.command = Close, .run = closeCommand},
    // upper and lower make their pane the active one, as a click on its title does.
    {.command = ActivateUpperPane, .batchWord = "upper", .besideWork = true, .run = activateUpperPaneCommand},
    {.command = ActivateLowerPane, .batchWord = "lower", .besideWork = true, .run = activateLowerPaneCommand},
    {.command = SwitchPaneLayout, .besideWork = true, .run = switchPaneLayoutCommand},
    {.command = CycleWordSize, .besideWork = true, .run = cycleWordSizeCommand},
    {.command = CycleNumberBase, .besideWork = true, .run = cycleNumberBaseCommand},
};

// Evaluated by the compiler, which is why it is constexpr and reads nothing but the constant
// table.
constexpr bool rowsInCommandOrder() {
    // The loop alone would accept a table that stops early, as its rows would still match their
    // positions. COMMAND_COUNT is derived from CycleNumberBase, so that enumerator has to stay the
    // last one.
    if (std::size(ROWS) != COMMAND_COUNT) {
        return false;
    }
    for (std::size_t i = 0; i < std::size(ROWS); ++i) {
        // Row 0 must be New, row 1 OpenFile and so on. Two rows swapped, or one left out in the
        // middle, fail at the first position that differs.
        if (static_cast<std::size_t>(ROWS[i].command) != i) {
            return false;
        }
    }
    return true;
}

// commandRow indexes the table by enumerator without searching, so a row out of place would run
// another command. This stops the build instead.
static_assert(rowsInCommandOrder(), "one row per command, in the order of enum class Command");

} // namespace

// The span refers to the table itself, which lasts as long as the program, so callers may keep it
// and references to its rows.
std::span<const CommandRow> commandRows() {
    return ROWS;
}

// The cast to an unsigned type covers both ends with one comparison: -1 becomes a huge number and
// fails like a value past the last command.
bool isCommand(Command command) {
    return static_cast<std::size_t>(command) < COMMAND_COUNT;
}

// Does not check the range, so a value that may not name a command has to pass isCommand first;
// otherwise this reads outside the table.
const CommandRow& commandRow(Command command) {
    return ROWS[static_cast<std::size_t>(command)];
}

// Copies the label without its marks: "Re&cover Edits..." becomes "Recover Edits...". A row
// without a label gives an empty string.
std::string plainLabel(const CommandRow& row) {
    std::string text;
    for (std::size_t i = 0; i < row.label.size(); ++i) {
        // "&&" is an ampersand of the text.
        if (row.label[i] == '&' && i + 1 < row.label.size()) {
            // Steps over the mark, and the character after it is then added without being tested
            // itself. That is how "&&" leaves one ampersand. An "&" at the very end has nothing
            // after it and is kept.
            ++i;
        }
        text += row.label[i];
    }
    return text;
}

bool runsBesideWork(Command command) {
    // isCommand has to come first: && then skips the table lookup for a value out of range, which
    // simply reports false. A row that leaves besideWork out reports false as well, so a new
    // command waits for long work unless its row says otherwise.
    return isCommand(command) && commandRow(command).besideWork;
}

} // namespace tav
