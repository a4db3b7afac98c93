#pragma once
// Every command of the program, and one table that says everything about
// each: the text of its menu item and where that item stands, its keys, its
// word in the batch mode, whether it may run while long work runs, when its
// item is greyed or checked, and the function that runs it. The menus, the
// window's keys, the menu state, the dispatch and the batch mode all read
// this table, so a new command is one enumerator, one row and its function.

#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tav {

// In the order of the table's rows (checked when it compiles).
enum class Command : int {
    // File
    New,
    OpenFile,
    OpenAtAddress,
    OpenProcess,
    OpenFormat,
    Refresh,
    Save,
    ExportPatches,
    ImportPatches,
    ExportMatches,
    RotateScreen, // File > Other
    ExitOnClose,
    RecoverEdits,
    Exit,
    // Edit
    Undo,
    Redo,
    UndoAll,
    Copy,
    // Edit > Copy As, in the order of COPY_FORMATS.
    CopyAsC,
    CopyAsPython,
    CopyAsBase64,
    CopyAsHex,
    CopyAsGo,
    CopyAsRust,
    Paste,
    PasteSpecial,
    InsertBytes,
    DeleteBytes,
    SelectAll,
    Find,
    FindAll,
    FindNext,
    FindPrevious,
    FindNextDifference,
    FindPreviousDifference,
    GoToAddress,
    BackToStart,
    ShowInput,
    ZoomIn,
    ShowDifferences,
    // View
    Inspector,
    Structure,
    Map,
    SelectionPanel,
    DisassemblyPanel,
    Results,
    ScanPanel,
    LinkPanes,
    AlignPanes,
    Unalign,
    DifferencesPanel,
    LargerFont,
    SmallerFont,
    NormalFont,
    ColorsFromDesktop,
    LightColors,
    DarkColors,
    // View > Bytes per Row
    BytesPerRowFit,
    BytesPerRow8,
    BytesPerRow16,
    BytesPerRow32,
    // Tools
    ScanValues,
    // Help
    ShowKeys,
    About,
    // The context menu's own items.
    ShowOffsets,
    ShowBytes,
    ShowCharacters,
    InsertBookmark,
    // Jump to bookmark n is Bookmark0 + n, n = 0 (oldest) .. 7 (newest).
    Bookmark0,
    Bookmark1,
    Bookmark2,
    Bookmark3,
    Bookmark4,
    Bookmark5,
    Bookmark6,
    Bookmark7,
    ResetBookmarks,
    // The input box's command items.
    ClearHistory,
    GoTo,
    Fill,
    Write,
    Xor,
    And,
    // Keys of the window without a menu item.
    OpenMenuBar,
    NextArea,
    PreviousArea,
    SwitchInsertMode, // the Insert key
    // The window's close button, and clicks on the titles and the status fields.
    Close,
    ActivateUpperPane,
    ActivateLowerPane,
    SwitchPaneLayout, // the position field: one pane or both
    CycleWordSize,    // the size field: 1, 2, 4 bytes
    CycleNumberBase,  // the value field: hex, decimal, octal, binary
};

inline constexpr std::size_t COMMAND_COUNT = static_cast<std::size_t>(Command::CycleNumberBase) + 1;

// The menu a command's item stands in; Other is the File menu's submenu,
// CopyAs the Edit menu's, BytesPerRow the View menu's.
enum class Menu { None, File, Other, Edit, CopyAs, View, BytesPerRow, Tools, Help };

struct CommandRow {
    Command command;
    // The item's text as the menus show it, "&" before its mnemonic letter
    // ("&Open File"); empty when it has no menu item.
    std::string_view label = {};
    Menu menu = Menu::None;
    // A separator comes before the item (not before a menu's first item).
    bool separatorBefore = false;
    // Its keys in Qt's portable form ("Ctrl+Shift+Z"), a second one after
    // "; ". They work in the whole window, with or without a menu item.
    std::string_view shortcuts = {};
    // Its batch command when it takes no argument; empty for none (the
    // batch mode has its own rows for commands with an argument).
    std::string_view batchWord = {};
    // Whether it may run while long work runs: what changes no buffer and
    // starts no work of its own (the view switches, Go to, a bookmark jump).
    bool besideWork = false;
    // When its item can be chosen; null for always.
    bool (*enabled)(const AppState& state, const UserInterface& ui) = nullptr;
    // Whether its item shows a check mark; null for an item without one.
    bool (*checked)(const AppState& state) = nullptr;
    // Runs it: non-zero for a handled command (a cancelled New or Exit, a
    // failed process commit, Undo All not confirmed and the layout switches
    // give 0).
    int (*run)(AppState& state, UserInterface& ui) = nullptr;
};

[[nodiscard]] std::span<const CommandRow> commandRows();
[[nodiscard]] const CommandRow& commandRow(Command command);
// Whether value names a command at all (a value read from outside).
[[nodiscard]] bool isCommand(Command command);
[[nodiscard]] bool runsBesideWork(Command command);
// The label without its mnemonic mark ("Open File"), as the key list shows it.
[[nodiscard]] std::string plainLabel(const CommandRow& row);

// Jump to bookmark n, n = 0 (oldest) .. 7 (newest).
[[nodiscard]] constexpr Command bookmarkJump(int n) {
    return static_cast<Command>(static_cast<int>(Command::Bookmark0) + n);
}

} // namespace tav
