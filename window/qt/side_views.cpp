/*
 * Fills the views around the two panes from state_ and turns what the user does in them into
 * commands or calls on state_. The window calls show, showMatches, refresh and placeMap; signals
 * of the strips and docks come back through the connections made in the constructor. The flags in
 * state_ that say which view is on decide much of what is drawn, so they have to be set before
 * these methods run. The selection, disassembly and differences refreshes remember what they last
 * showed and return early when nothing of it changed. A timer repeats refreshMaps while the maps
 * are on.
 */
#include "window/qt/side_views.h"

#include "pane/qt/pane_widget.h"
#include "commands/analysis_commands.h"
#include "commands/find_all_command.h"
#include "commands/align_commands.h"
#include "window/qt/differences_dock.h"
#include "window/qt/disassembly_dock.h"
#include "window/qt/display_resources.h"
#include "window/qt/map_strip.h"
#include "window/qt/results_dock.h"
#include "window/qt/selection_dock.h"
#include "window/qt/side_panels.h"
#include "commands/status.h"

#include <QMainWindow>
#include <QTimer>

#include <algorithm>

namespace tav {

namespace {

// How often the strips' frames follow a pane scrolled without a command
// (the scroll bar, the wheel).
constexpr int FOLLOW_MILLISECONDS = 120;

// Red is the lowest byte here: 0x00FF8000 gives red 0, green 128, blue 255. The match colour and
// the named bookmarks' colours hold red in bits 16 to 23 instead and must not go through this.
QColor colourOfRef(ColorRef colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace

// The base class reads window.main before window is moved into window_. The body has to use
// window_, as the parameter's functions may be empty after the move.
SideViews::SideViews(Window window, AppState& state, UserInterface& ui)
    : QObject(window.main), window_(std::move(window)), state_(state), ui_(ui) {
    upperMap_ = new MapStrip(state_.upperPane, window_.client);
    lowerMap_ = new MapStrip(state_.lowerPane, window_.client);
    for (const PaneSlot slot : {PaneSlot::Upper, PaneSlot::Lower}) {
        MapStrip* strip = map(slot);
        strip->setObjectName(slot == PaneSlot::Upper ? QStringLiteral("upperMap")
                                                     : QStringLiteral("lowerMap"));
        strip->hide();
        connect(strip, &MapStrip::moveRequested, this,
                [this, slot](Address address) { moveView(slot, address); });
    }
    follow_ = new QTimer(this);
    follow_->setInterval(FOLLOW_MILLISECONDS);
    connect(follow_, &QTimer::timeout, this, &SideViews::refreshMaps);

    selectionDock_ = new SelectionDock(window_.main);
    window_.panels->add(selectionDock_);
    connect(selectionDock_, &SelectionDock::computeRequested, this, &SideViews::computeSelection);
    // The command runs only while the state says the panel is on, so a close request that comes
    // when it is already off does nothing. The other docks' close requests follow the same rule.
    connect(selectionDock_, &SelectionDock::closeRequested, this, [this] {
        if (state_.selectionPanelShown) {
            window_.runCommand(Command::SelectionPanel);
        }
    });
    disassemblyDock_ = new DisassemblyDock(window_.main);
    window_.panels->add(disassemblyDock_);
    connect(disassemblyDock_, &DisassemblyDock::closeRequested, this, [this] {
        if (state_.disassemblyPanelShown) {
            window_.runCommand(Command::DisassemblyPanel);
        }
    });
    differencesDock_ = new DifferencesDock(window_.main);
    window_.panels->add(differencesDock_);
    connect(differencesDock_, &DifferencesDock::closeRequested, this, [this] {
        if (state_.differencesPanelShown) {
            window_.runCommand(Command::DifferencesPanel);
        }
    });
    connect(differencesDock_, &DifferencesDock::alignRequested, this,
            [this] { window_.runCommand(Command::AlignPanes); });
    // A pick made while long work runs is dropped, not kept for later.
    connect(differencesDock_, &DifferencesDock::differencePicked, this, [this](std::size_t index) {
        if (!state_.workRunning) {
            showAlignedDifference(state_, ui_, index);
            ui_.repaintPanes();
        }
    });
    connect(differencesDock_, &DifferencesDock::takeRequested, this,
            [this](std::size_t index, bool fromUpper) {
                if (!state_.workRunning) {
                    takeAlignedDifference(state_, ui_, index, fromUpper);
                    // Without anew the list is filled again only if taking the bytes changed the
                    // alignment's count or made it stale.
                    refreshDifferences(false);
                }
            });
    connect(disassemblyDock_, &DisassemblyDock::architectureChanged, this,
            [this] { refreshDisassembly(true); });
    connect(disassemblyDock_, &DisassemblyDock::instructionPicked, this,
            [this](Address address, Size length) {
                // The instruction's bytes become the selection, so typing patches it.
                state_.activePane->view().setSelection(address, length);
                refreshStatus(state_, ui_);
            });
    resultsDock_ = new ResultsDock(displayResources().normalFont, window_.main);
    window_.panels->add(resultsDock_);
    connect(resultsDock_, &ResultsDock::closeRequested, this, [this] {
        if (state_.resultsShown) {
            window_.runCommand(Command::Results);
        }
    });
    connect(resultsDock_, &ResultsDock::rowPicked, this,
            [this](std::size_t row) { selectMatchRow(state_, ui_, resultsSlot_, row); });
    // Find All runs as long work: not inside the button's click.
    connect(resultsDock_, &ResultsDock::runAgainRequested, this, [this] {
        // resultsSlot_ is read when the timer fires, not at the click, so the search runs for the
        // pane the panel lists by then. With this as the context, the call is dropped if the
        // object is gone first.
        QTimer::singleShot(0, this, [this] { runMatchesAgainCommand(state_, ui_, resultsSlot_); });
    });
}

SideViews::~SideViews() = default;

MapStrip* SideViews::map(PaneSlot slot) const {
    return slot == PaneSlot::Upper ? upperMap_ : lowerMap_;
}

// The caller sets the matching flag in state_ first: placeMap goes by state_.mapShown, and
// markMatches and refreshMaps by state_.resultsShown, not by the argument shown.
void SideViews::show(View view, bool shown) {
    switch (view) {
    case View::Map:
        for (const PaneSlot slot : {PaneSlot::Upper, PaneSlot::Lower}) {
            map(slot)->setMapping(shown);
        }
        ui_.layoutMainWindow();
        for (const PaneSlot slot : {PaneSlot::Upper, PaneSlot::Lower}) {
            map(slot)->setVisible(shown && window_.paneWidget(slot)->isVisible() &&
                                  window_.paneWidget(slot)->height() > 0);
        }
        if (shown) {
            follow_->start();
            // Comes after setVisible, because refreshMaps passes over strips that are not visible.
            refreshMaps();
        } else {
            follow_->stop();
        }
        break;
    case View::SelectionPanel:
        if (shown) {
            // An empty record has a null pane, which equals no real one, so the refresh below
            // measures the selection even if it is the one shown last.
            selectionShown_ = {};
            // Filled first, so the window widens by the panel as it will be.
            refreshSelection();
            window_.panels->show(selectionDock_);
        } else {
            window_.panels->hide(selectionDock_);
        }
        break;
    case View::DifferencesPanel:
        if (shown) {
            refreshDifferences(true);
            window_.panels->show(differencesDock_);
        } else {
            window_.panels->hide(differencesDock_);
        }
        break;
    case View::DisassemblyPanel:
        if (shown) {
            disassemblyShown_ = {};
            refreshDisassembly(true);
            window_.panels->show(disassemblyDock_);
        } else {
            window_.panels->hide(disassemblyDock_);
        }
        break;
    case View::Results:
        if (shown) {
            // Chosen before refreshResults, which reads the slot to find its pane and list.
            resultsSlot_ = state_.slotOf(*state_.activePane);
            refreshResults();
            window_.panels->show(resultsDock_);
        } else {
            window_.panels->hide(resultsDock_);
        }
        markMatches(true);
        refreshMaps();
        break;
    case View::Inspector:
    case View::Structure:
    case View::ScanPanel:
        // The window's own panels.
        break;
    }
}

// The slot given here may be the pane that is not active. It holds until the next refresh with the
// panel on, which goes back to the active pane.
void SideViews::showMatches(PaneSlot slot) {
    resultsSlot_ = slot;
    if (state_.resultsShown) {
        refreshResults();
    }
    markMatches(true);
    refreshMaps();
}

// The mask drops whatever the top byte holds and full opacity takes its place: 0x12FFE080 becomes
// 0xFFFFE080, that is red 255, green 224, blue 128.
QColor SideViews::matchColour() const {
    return QColor(static_cast<QRgb>(0xFF000000U | (state_.matchColour & 0xFFFFFFU)));
}

void SideViews::refreshResults() {
    const BufferPane& pane = state_.pane(resultsSlot_);
    const MatchList& list = state_.matches(pane);
    resultsDock_->setMarkColour(matchColour());
    resultsDock_->showList(list, pane, QString::fromStdString(resultsHeading(pane, list)),
                           list.staleFor(pane));
}

// Each pane is marked from its own list, whichever one the panel shows. The marks point at the
// list's rows, so the list must outlive them. A pane without marks to show gets an empty
// PaneMarks, which takes the old ones away.
void SideViews::markMatches(bool anew) {
    for (const PaneSlot slot : {PaneSlot::Upper, PaneSlot::Lower}) {
        const MatchList& list = state_.matches(state_.pane(slot));
        PaneMarks marks;
        if (state_.resultsShown && list.ran) {
            marks = PaneMarks{&list.rows, list.length, matchColour()};
        }
        PaneWidget* widget = window_.paneWidget(slot);
        const PaneMarks& shown = widget->marks();
        if (anew || marks.starts != shown.starts || marks.length != shown.length ||
            marks.background != shown.background) {
            widget->setMarks(marks);
        }
    }
}

// At twice the strip's width the pane would be left no wider than the strip, so from there down
// the strip hides. For a room at left 100 and 800 wide, the strip's right edge is at 900 and the
// pane gets 800 less the strip's width.
Rect SideViews::placeMap(PaneSlot slot, const Rect& paneRoom) {
    MapStrip* strip = map(slot);
    if (!state_.mapShown || paneRoom.width <= MapStrip::STRIP_WIDTH * 2 || paneRoom.height <= 0) {
        strip->hide();
        return paneRoom;
    }
    strip->setGeometry(paneRoom.left + paneRoom.width - MapStrip::STRIP_WIDTH, paneRoom.top,
                       MapStrip::STRIP_WIDTH, paneRoom.height);
    strip->show();
    // Strip and pane share a parent, so the strip is raised to keep the pane from covering it.
    strip->raise();
    return Rect{paneRoom.left, paneRoom.top, paneRoom.width - MapStrip::STRIP_WIDTH, paneRoom.height};
}

void SideViews::refresh() {
    if (state_.mapShown) {
        refreshMaps();
    }
    if (state_.selectionPanelShown) {
        refreshSelection();
    }
    if (state_.disassemblyPanelShown) {
        refreshDisassembly(false);
    }
    if (state_.resultsShown) {
        // The panel lists the active pane's matches.
        resultsSlot_ = state_.slotOf(*state_.activePane);
        refreshResults();
    }
    // Runs whether or not the panel shows, so marks left from before go once it is off. Panes
    // whose marks are the same are not touched.
    markMatches(false);
    if (state_.differencesPanelShown) {
        refreshDifferences(false);
    }
}

// Staleness is compared beside the count because it can change while the alignment stays the same
// one. The list is then filled again, but the panel is not brought to the front.
void SideViews::refreshDifferences(bool anew) {
    const bool stale = alignmentIsStale(state_);
    if (!anew && differencesShown_ == state_.alignmentChanges && differencesStale_ == stale) {
        return;
    }
    // A new alignment brings its list to the front of the tabbed panels.
    if (state_.alignment && differencesShown_ != state_.alignmentChanges) {
        // Has to come before differencesShown_ is overwritten below, since the difference between
        // the two counts is what tells a new alignment.
        window_.panels->bringToFront(differencesDock_);
    }
    differencesShown_ = state_.alignmentChanges;
    differencesStale_ = stale;
    differencesDock_->showAlignment(state_.alignment ? &state_.alignment->alignment : nullptr,
                                    state_.upperPane.baseAddress, state_.lowerPane.baseAddress, stale);
}

void SideViews::refreshMaps() {
    for (const PaneSlot slot : {PaneSlot::Upper, PaneSlot::Lower}) {
        MapStrip* strip = map(slot);
        if (!strip->isVisible()) {
            continue;
        }
        const BufferPane& pane = state_.pane(slot);
        const PaneWidget* widget = window_.paneWidget(slot);
        strip->sync();
        // The view's length in bytes: 40 whole rows of 16 bytes make 640. A row counts as at least
        // one byte.
        strip->setView(pane.view().topAddress,
                       widget->wholeRowsInView() * std::max<Size>(state_.panes.bytesPerRow, 1));
        std::vector<MapStrip::Tick> ticks;
        const QColor colour = colourOfRef(state_.settings.backColors[6]);
        for (const Bookmark& bookmark : pane.view().bookmarks) {
            // An entry of length zero gets no tick.
            if (bookmark.length > 0) {
                ticks.push_back({bookmark.address, bookmark.length, colour});
            }
        }
        for (const NamedBookmark& bookmark : state_.namedBookmarks(pane)) {
            // Red is in bits 16 to 23 here, the reverse of colourOfRef.
            ticks.push_back({bookmark.address, bookmark.length,
                             QColor(static_cast<int>((bookmark.colour >> 16) & 0xFF),
                                    static_cast<int>((bookmark.colour >> 8) & 0xFF),
                                    static_cast<int>(bookmark.colour & 0xFF))});
        }
        strip->setBookmarks(std::move(ticks));
        const MatchList& list = state_.matches(pane);
        // A new run fills the same rows in place, so the pointer alone cannot tell two runs apart;
        // list.run goes with it.
        strip->setMatches(state_.resultsShown && list.ran ? &list.rows : nullptr, list.run, matchColour());
    }
}

// Rows are counted from the base address. With base 0x1000, 16 bytes a row and 41 rows in view,
// address 0x1234 lies in the row at 0x1230; half the view is 20 rows, 0x140 bytes, so the top
// becomes 0x10F0.
void SideViews::moveView(PaneSlot slot, Address address) {
    BufferPane& pane = state_.pane(slot);
    const Size row = std::max<Size>(state_.panes.bytesPerRow, 1);
    // The row holding address goes to the middle of the view where it can.
    Address top =
        address >= pane.baseAddress ? address - (address - pane.baseAddress) % row : pane.baseAddress;
    // Divided before it is multiplied, so half is a whole number of rows and top stays on a row's
    // start.
    const Size half = window_.paneWidget(slot)->wholeRowsInView() / 2 * row;
    const MappedSpan* span = pane.memoryMap() != nullptr ? pane.memoryMap()->spanAt(top) : nullptr;
    // In a mapped pane the view does not go back past the start of the span that holds the row.
    const Address floor = span != nullptr ? span->start : pane.baseAddress;
    // The distance to floor is compared, not top - half, which could wrap below zero. From 0x1050
    // with floor 0x1000 and half 0x140 the top is 0x1000.
    top = top - floor >= half ? top - half : floor;
    pane.setTop(top);
    window_.paneWidget(slot)->update();
    refreshMaps();
}

void SideViews::refreshSelection() {
    const BufferPane& pane = *state_.activePane;
    // The change count is part of the key, so an edit under an unmoved selection has it measured
    // again.
    const Shown now{&pane, pane.view().selection.start(), pane.view().selection.length(), pane.changeCount()};
    if (now == selectionShown_) {
        return;
    }
    selectionShown_ = now;
    // Up to 8,388,608 bytes are measured here; one byte more shows the length alone until Compute
    // is pressed.
    if (now.length > SelectionDock::AT_ONCE) {
        selectionDock_->showFacts(now.length, std::nullopt);
        return;
    }
    // Short enough to measure between two keys.
    WorkProgress progress;
    SelectionFacts facts;
    static_cast<void>(
        measureSelection(pane, now.start, now.length, SelectionDock::algorithms(), true, progress, facts));
    selectionDock_->showFacts(now.length, facts);
}

// selectionShown_ already holds this selection from refreshSelection, so later refreshes keep the
// computed facts until the selection, the pane or its bytes change. Without a result the panel
// stays as it is.
void SideViews::computeSelection() {
    const Size length = state_.activePane->view().selection.length();
    if (const auto facts = selectionFacts(state_, ui_, SelectionDock::algorithms(), true)) {
        selectionDock_->showFacts(length, facts);
    }
}

// anew is needed when the architecture changes, as the key does not hold it and the refresh would
// otherwise return early.
void SideViews::refreshDisassembly(bool anew) {
    const BufferPane& pane = *state_.activePane;
    const Address start = pane.view().selection.start();
    // The length stays 0 because the listing depends on where the selection starts, not on how
    // long it is.
    const Shown now{&pane, start, 0, pane.changeCount()};
    if (!anew && now == disassemblyShown_) {
        return;
    }
    // A selection moved to an instruction of the listing (a click in it)
    // keeps the listing and marks the instruction.
    const auto& listed = disassemblyDock_->instructions();
    const bool inListing = std::any_of(listed.begin(), listed.end(), [&](const Instruction& instruction) {
        return instruction.address == start;
    });
    // If the listing has an instruction at 0x103 and the selection moves there, only the mark
    // moves. After an edit or in another pane the old listing no longer holds, even if it has that
    // address.
    if (!anew && inListing && now.pane == disassemblyShown_.pane &&
        now.changes == disassemblyShown_.changes) {
        disassemblyShown_ = now;
        disassemblyDock_->markAddress(start);
        return;
    }
    disassemblyShown_ = now;
    const Architecture detected = architectureAt(pane, start);
    disassemblyDock_->setDetectedArchitecture(detected);
    std::string error;
    // An architecture chosen in the panel wins over the detected one.
    auto instructions = disassembleAt(pane, start, DisassemblyDock::LISTED,
                                      disassemblyDock_->chosenArchitecture().value_or(detected), error);
    disassemblyDock_->showInstructions(std::move(instructions), QString::fromStdString(error));
    disassemblyDock_->markAddress(start);
}

} // namespace tav
