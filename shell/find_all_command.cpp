/*
 * Searches the active pane's buffer for the typed pattern and keeps the hits as that pane's match
 * list. The search runs as long work on a snapshot and hands its hits to a sink; the finished list
 * then replaces the old one in the state, where the remaining functions read it to select a row,
 * step from the selection, word a summary or export the positions. Stepping relies on the input
 * text and the shown flag stored by the search.
 */
#include "shell/find_all_command.h"

#include "core/buffer_snapshot.h"
#include "input/mapped_search.h"
#include "input/search_pattern.h"
#include "pane/pane_rows.h"
#include "shell/data_commands.h"
#include "shell/long_work.h"
#include "shell/pane_operations.h"
#include "shell/status.h"
#include "shell/status_text.h"
#include "source/file_source.h"
#include "source/memory_map.h"
#include "source/safe_save.h"
#include "source/utf_text.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace tav {

namespace {

// The kept rows and, when asked, someone else.
class ListSink : public MatchSink {
public:
    ListSink(MatchList& list, MatchSink* also) : list_(list), also_(also) {}
    void add(Address match) override {
        list_.add(match);
        if (also_ != nullptr) {
            also_->add(match);
        }
    }

private:
    MatchList& list_;
    MatchSink* also_;
};

// Goes from the right, so an insertion never shifts a place still to be visited: 1234567 becomes
// 1234,567 at place 7, then 1,234,567 at place 4, and place 1 ends the loop.
std::string withThousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

std::string positionOf(Address address) {
    return utf16ToUtf8(positionText(address));
}

} // namespace

std::string matchAddressText(const EditBuffer& buffer, Address match, char separator) {
    std::string text = positionOf(match);
    if (const MemoryMap* map = buffer.memoryMap()) {
        text += separator;
        text += mappingText(map->spanAt(match));
    }
    return text;
}

// A capped list counts more matches than it keeps rows: 1000 rows of 2500 read "1,000 of 2,500
// matches shown".
std::string matchSummary(const MatchList& list, bool stale) {
    std::string text;
    if (list.capped()) {
        text = withThousands(list.rows.size()) + " of " + withThousands(list.count) + " matches shown";
    } else {
        text = withThousands(list.count) + (list.count == 1 ? " match" : " matches");
    }
    if (list.stopped) {
        text += ", stopped at " + positionOf(list.stoppedAt);
    }
    if (stale) {
        text += "; the data has changed since: run again?";
    }
    return text;
}

int findAllCommand(AppState& state, UserInterface& ui, MatchSink* also) {
    if (state.workRunning) {
        return 0;
    }
    const auto pattern = typedPatternOrSay(ui);
    if (!pattern) {
        return refreshStatus(state, ui);
    }
    BufferPane& pane = *state.activePane;
    refreshMappings(pane);
    MatchList found;
    found.ran = true;
    // Kept with the list so that stepMatches can tell whether the rows still belong to the text in
    // the input box.
    found.input = ui.inputEditText();
    found.length = pattern->count;
    found.revision = pane.changeCount();
    const SearchPattern searched = searchPatternOf(*pattern);
    FindAllEnd ended;
    ListSink sink(found, also);
    // The search thread reads this, not the pane's own mappings, which Go
    // to may refresh while it runs.
    const BufferSnapshot snapshot(pane);
    const LongWork work{
        "Finding all", searchedBytesFrom(pane, pane.baseAddress), [&](WorkProgress& progress) {
            ended = findAllInMappings(snapshot, pane.baseAddress, NOT_FOUND, searched, sink, &progress);
            // A stopped run keeps what it found: the body
            // has finished either way.
            return true;
        }};
    runLongWork(state, ui, work);
    found.stopped = ended.cancelled;
    found.stoppedAt = ended.stoppedAt;
    // Moved only after runLongWork has returned: until then the sink writes into found by
    // reference.
    state.matches(pane) = std::move(found);
    state.resultsShown = true;
    ui.showMatches(state.slotOf(pane));
    ui.setStatusNote(matchSummary(state.matches(pane), false));
    return refreshStatus(state, ui);
}

int selectMatchRow(AppState& state, UserInterface& ui, PaneSlot slot, std::size_t row) {
    BufferPane& pane = state.pane(slot);
    MatchList& list = state.matches(pane);
    // A row past the end changes nothing, so the list and the selection stay as they were.
    if (row >= list.rows.size()) {
        return 0;
    }
    list.current = static_cast<std::int64_t>(row);
    const Address match = list.rows[row];
    state.activePane = &pane;
    // The selection takes the length the search ran with, which the text now in the input box need
    // not match.
    pane.setSelection(match, list.length);
    pane.setTop(rowStartOf(pane, match, static_cast<Size>(state.panes.bytesPerRow)));
    ui.showMatches(slot);
    return refreshStatus(state, ui);
}

// False tells the caller there is no list to step through; true means the step is dealt with, even
// if only a message was shown. The binary searches need the rows in ascending order. With rows
// 0x10, 0x20, 0x30 and the selection at 0x20, forward takes row 2 (0x30) and backward row 0
// (0x10).
bool stepMatches(AppState& state, UserInterface& ui, bool forward) {
    BufferPane& pane = *state.activePane;
    const MatchList& list = state.matches(pane);
    if (!state.resultsShown || list.rows.empty() || list.input != ui.inputEditText()) {
        return false;
    }
    const Address from = pane.selection.start();
    std::size_t row = 0;
    if (forward) {
        const auto next = std::upper_bound(list.rows.begin(), list.rows.end(), from);
        if (next == list.rows.end()) {
            ui.showMessage(
                {"End of file/block has been reached.", "", MessageButtons::Ok, MessageIcon::Information});
            return true;
        }
        row = static_cast<std::size_t>(next - list.rows.begin());
    } else {
        const auto next = std::lower_bound(list.rows.begin(), list.rows.end(), from);
        // No row lies before the selection; returning here also keeps the subtraction below from
        // wrapping under 0.
        if (next == list.rows.begin()) {
            ui.showMessage(
                {"Start of file/block has been reached.", "", MessageButtons::Ok, MessageIcon::Information});
            return true;
        }
        row = static_cast<std::size_t>(next - list.rows.begin()) - 1;
    }
    selectMatchRow(state, ui, state.slotOf(pane), row);
    return true;
}

int toggleResultsCommand(AppState& state, UserInterface& ui) {
    state.resultsShown = !state.resultsShown;
    ui.showMatches(state.slotOf(*state.activePane));
    return 1;
}

std::string matchesText(const MatchList& list) {
    std::string text;
    text.reserve(list.rows.size() * 13);
    for (const Address match : list.rows) {
        text += positionOf(match);
        text += '\n';
    }
    return text;
}

int exportMatchesCommand(AppState& state, UserInterface& ui) {
    const MatchList& list = state.matches(*state.activePane);
    // The ran flag tells a search without hits from no search at all: the former still exports, as
    // an empty text.
    if (!list.ran) {
        ui.showMessage({"Run Find All first: there are no matches to export.", "", MessageButtons::Ok,
                        MessageIcon::Information});
        return 1;
    }
    std::string path = state.activePane->displayName(true);
    path = path.empty() ? "matches.txt" : path + ".matches.txt";
    if (!ui.runFileChooser(path, FileChooserPurpose::Save)) {
        return 1;
    }
    std::string error;
    try {
        const std::string text = matchesText(list);
        // The run points into text, which has to live until saveFile returns.
        const std::vector<ByteRun> runs{{0, text.size(), reinterpret_cast<const Byte*>(text.data())}};
        // Null counts as failure and falls through to the error message below.
        if (saveFile(path, nullptr, runs, error, SaveBase::Replace) != nullptr) {
            return 1;
        }
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to build the list.";
    } catch (const std::length_error&) {
        error = "There is not enough memory to build the list.";
    }
    ui.showMessage({"Cannot export the matches!", error, MessageButtons::Ok, MessageIcon::Error});
    return 0;
}

} // namespace tav
