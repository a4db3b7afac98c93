#pragma once
// The application's state, shared by every command: the two panes, which of
// them commands act on, the program's own clipboard, the window's pane
// arrangement, the chooser's last path and the settings. One exists per
// run; the Qt main window and the batch mode each own one.

#include "analysis/bookmark_store.h"
#include "core/buffer_pane.h"
#include "dialogs/process_pick.h"
#include "pane/pane_context.h"
#include "patches/buffer_journals.h"
#include "scan/scan_session.h"
#include "settings/settings.h"
#include "commands/layout_follow.h"
#include "commands/match_list.h"
#include "commands/pane_alignment.h"
#include "commands/pane_slot.h"
#include "source/types.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tav {

// The panes' colours: as the desktop's palette is light or dark, or one of
// the two whatever the desktop.
enum class ColorScheme { Desktop, Light, Dark };

struct AppState {
    AppState() {
        upperPane.addFollower(layoutFollower);
        lowerPane.addFollower(layoutFollower);
    }
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    BufferPane upperPane;
    BufferPane lowerPane;
    // Moves what the shell keeps of the panes' addresses after their bytes
    // moved (see layout_follow.h).
    ShellLayoutFollower layoutFollower{*this};
    // The panes' crash journals; none in a batch run without --journal.
    std::unique_ptr<BufferJournals> journals;
    // Whether the user was told that edits are not being journaled (it is
    // said once a run).
    bool journalProblemShown = false;
    // Whether an open offers to restore the edits a journal holds for what
    // it opened; the batch mode never asks.
    bool offerRecovery = false;
    // The buffer commands act on; a pane that takes the focus becomes it.
    BufferPane* activePane = &upperPane;

    // The bytes of the last successful Copy; none before the first one. Its
    // size is the clipboard length (fewer than were selected when the
    // selection reached past the end of the data). Copy also puts them on
    // the desktop's clipboard, but Paste reads only these; Paste Special
    // reads the desktop's.
    std::optional<std::vector<Byte>> clipboardBytes;

    // Which pane window is laid out in the main area and which below.
    PaneSlot primaryPane = PaneSlot::Upper;
    PaneSlot secondaryPane = PaneSlot::Lower;

    // Exit was asked for (the menu, the window closed): the end is the
    // user's, who can be told what went wrong with it.
    bool exitRequested = false;
    // What a save does with a target that has other names or an owner it
    // cannot keep: nothing set asks the user where askHowToSave holds (the
    // window), and fails the save where it does not (the batch mode, whose
    // save --in-place and save --replace set it for one save).
    std::optional<TargetWay> saveWay;
    bool askHowToSave = true;

    // The path the file chooser shows and returns ("Last File" in the settings).
    std::string lastFilePath;
    Settings settings;
    // Where the settings were read from decides where they are written back.
    bool settingsFromConfigFolder = false;

    // The row width and the drag both panes share.
    SharedPaneState panes;
    // Find next or Find previous has searched for a pattern: the up arrow
    // finds the previous match from then on.
    bool searchRan = false;
    // What Go To was last given, offered again the next time.
    std::string lastGoTo;
    // The long part of a command runs (see long_work.h): nothing may change
    // either buffer, nor start other work, until it has ended.
    bool workRunning = false;

    // The last Align Panes, until Unalign; none while the panes are compared
    // byte for byte at equal addresses.
    std::optional<PaneAlignment> alignment;
    // Counts every change of the alignment (made, updated, dropped), so the
    // differences panel refills only when it changed.
    std::uint64_t alignmentChanges = 0;
    // View > Link Panes: while the differences show, the panes scroll
    // together by address (see pane_link.h).
    bool linkPanes = true;
    // What the aligned panes were last brought to: each pane's top and the
    // active pane's caret, so that only a change moves the facing rows.
    struct FacingFollow {
        Address upperTop = ~Address{0};
        Address lowerTop = ~Address{0};
        const BufferPane* caretPane = nullptr;
        Address caret = 0;
    } facingFollow;

    // The inspector panel shows; it is refreshed with the status row only then.
    bool inspectorShown = false;
    // The structure panel shows; it follows the active buffer only then.
    bool structureShown = false;
    // The definition picked with Open Format...; empty: the one that fits.
    std::string structureFormat;
    // The map strips beside the panes, the Selection and the Disassembly
    // panels show (see view_panels.h).
    bool mapShown = false;
    bool selectionPanelShown = false;
    bool disassemblyPanelShown = false;
    bool differencesPanelShown = false;
    // The panes' colour scheme (see color_scheme.h).
    ColorScheme colorScheme = ColorScheme::Desktop;
    // The state file that remembers them; empty (the batch mode) keeps nothing.
    std::string stateFilePath;
    // The program names saved into without a question this session, each
    // followed by '/' (see process_write.h); kept when the state file is not.
    std::string unaskedProcessWrites;

    // The named bookmarks of each pane's file (see named_bookmarks.h) and
    // the folder that keeps them; empty (the batch mode) keeps nothing.
    std::array<std::vector<NamedBookmark>, 2> namedBookmarkLists;
    std::string bookmarkFolder;
    // What Find All found in each pane, and whether the results panel shows
    // (F3 and Shift+F3 step through the list then, and the panes and their
    // maps mark the matches in matchColour, 0xRRGGBB, from the state file).
    MatchList upperMatches;
    MatchList lowerMatches;
    bool resultsShown = false;
    std::uint32_t matchColour = DEFAULT_MATCH_COLOUR;
    // The Find All runs so far, each list numbered by its own.
    std::uint64_t findAllRuns = 0;

    // The scan panel shows; the state file remembers it as it does the inspector.
    bool scanPanelShown = false;
    // Each pane's value scan, and the switches of the next first scan.
    ScanSession upperScan;
    ScanSession lowerScan;
    ScanOptions scanOptions;

    // The process explorer's record, cleared by each Open Process and kept
    // across the explorer runs that follow a failed open.
    ProcessPick processPick;

    [[nodiscard]] BufferPane& pane(PaneSlot slot) { return slot == PaneSlot::Upper ? upperPane : lowerPane; }
    [[nodiscard]] PaneSlot slotOf(const BufferPane& buffer) const {
        return &buffer == &upperPane ? PaneSlot::Upper : PaneSlot::Lower;
    }
    [[nodiscard]] std::vector<NamedBookmark>& namedBookmarks(const BufferPane& buffer) {
        return namedBookmarkLists[&buffer == &upperPane ? 0 : 1];
    }
    [[nodiscard]] const std::vector<NamedBookmark>& namedBookmarks(const BufferPane& buffer) const {
        return namedBookmarkLists[&buffer == &upperPane ? 0 : 1];
    }
    [[nodiscard]] BufferPane& otherPane(const BufferPane& buffer) {
        return &buffer == &upperPane ? lowerPane : upperPane;
    }
    [[nodiscard]] MatchList& matches(const BufferPane& buffer) {
        return &buffer == &upperPane ? upperMatches : lowerMatches;
    }
    [[nodiscard]] const MatchList& matches(const BufferPane& buffer) const {
        return &buffer == &upperPane ? upperMatches : lowerMatches;
    }
    // What the pane showing buffer reads and writes of the window.
    [[nodiscard]] PaneContext paneContext(const BufferPane& buffer) {
        return {settings, otherPane(buffer), panes, workRunning,
                &buffer == &upperPane ? FacingSide::Upper : FacingSide::Lower};
    }
};

} // namespace tav
