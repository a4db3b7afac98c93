#include "commands/data_commands.h"
#include "commands/layout_commands.h"

#include "core/buffer_snapshot.h"
#include "input/clipboard_text.h"
#include "input/difference_run.h"
#include "input/input_parser.h"
#include "input/mapped_search.h"
#include "pane/pane_rows.h"
#include "commands/align_commands.h"
#include "commands/command_box.h"
#include "commands/dispatch.h"
#include "commands/find_all_command.h"
#include "commands/go_to.h"
#include "commands/long_work.h"
#include "commands/pane_operations.h"
#include "commands/selection_work.h"
#include "commands/status.h"
#include "source/address_text.h"
#include "source/result.h"
#include "source/utf_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

namespace {

// An edit that could not get the memory for its patch says so (the batch
// mode then ends with status 1) instead of passing for done.
void showEditFailure(UserInterface& ui, const char* text) {
    ui.showMessage({text, std::strerror(ENOMEM), MessageButtons::Ok, MessageIcon::Error});
}

// Whether a patch of length bytes at start stays below the last address;
// when not, says so under text. Past it the patch would wrap round to
// address 0, showing bytes no save can put anywhere.
bool fitsOrSays(UserInterface& ui, const char* text, Address start, Size length) {
    if (fitsInAddressSpace(start, length)) {
        return true;
    }
    ui.showMessage({text,
                    "The " + std::to_string(length) + " bytes from " + hexAddress(start) +
                        " would pass the end of the 64-bit address space.",
                    MessageButtons::Ok, MessageIcon::Error});
    return false;
}

// The input box asks for the difference search with the one unquoted word
// DIFFERENCE (white space around it aside); any other input, "DIFFERENCE"
// in quotes among them, is a pattern.
bool asksForDifference(const std::u16string& typed) {
    const std::u16string_view blanks = u" \t";
    const auto first = typed.find_first_not_of(blanks);
    if (first == std::u16string::npos) {
        return false;
    }
    const auto last = typed.find_last_not_of(blanks);
    return std::u16string_view(typed).substr(first, last - first + 1) == u"DIFFERENCE";
}

enum class Direction { Next, Previous };
// What a search looks for: the input box's pattern (or the difference its
// DIFFERENCE asks for), or the next difference whatever the box holds.
enum class Sought { Typed, Difference };

// The read failure that cut a search short: the nearest one to start of the
// searched panes on the searched side of the result (past a result found
// going up, above one found going down; any when nothing was found, which a
// failed read ends as the data's end would), as "Cannot read NAME at
// ADDRESS: REASON".
std::optional<Failure> searchReadFailure(const std::vector<const BufferPane*>& panes, Direction direction,
                                         Address result) {
    const bool next = direction == Direction::Next;
    const BufferPane* failed = nullptr;
    std::optional<ReadFailure> nearest;
    for (const BufferPane* pane : panes) {
        const std::optional<ReadFailure> failure = pane->readFailure();
        if (!failure ||
            (result != NOT_FOUND && (next ? failure->address > result : failure->address < result))) {
            continue;
        }
        if (!nearest || (next ? failure->address < nearest->address : failure->address > nearest->address)) {
            nearest = failure;
            failed = pane;
        }
    }
    if (!nearest) {
        return std::nullopt;
    }
    return Failure{nearest->error,
                   "Cannot read " + failed->displayName(true) + " at " + hexAddress(nearest->address)};
}

// Where a search that went round starts again: the lowest address of what
// it searches (both panes for differences), or just past the highest.
Address wrapStartOf(const AppState& state, const BufferPane& pane, bool difference) {
    return difference ? std::min(state.upperPane.baseAddress, state.lowerPane.baseAddress) : pane.baseAddress;
}

Address wrapEndOf(const AppState& state, const BufferPane& pane, bool difference) {
    const auto end = [](const BufferPane& buffer) { return buffer.baseAddress + buffer.size; };
    return difference ? std::max(end(state.upperPane), end(state.lowerPane)) : end(pane);
}

// "ls: no match for "GLIBC"", or for differences "ls: no difference from
// patched-ls", when the whole buffer holds none.
std::string noMatchText(const AppState& state, const BufferPane& pane, bool difference,
                        const UserInterface& ui) {
    const std::string name = pane.displayName(false);
    if (difference) {
        const BufferPane& other = &pane == &state.upperPane ? state.lowerPane : state.upperPane;
        return name + ": no difference from " + other.displayName(false);
    }
    return name + ": no match for " + utf16ToUtf8(clippedInputText(ui.inputEditText()));
}

// Find next and Find previous: the nearest match (or difference) after the
// selection start, or before it, selected and scrolled to the top row. With
// none there the window offers to go on from the other end (the batch mode
// keeps the end's text).
int findNearest(AppState& state, UserInterface& ui, Direction direction, Sought sought = Sought::Typed) {
    const bool difference =
        sought == Sought::Difference || asksForDifference(clippedInputText(ui.inputEditText()));
    // Aligned panes step from difference to difference of the alignment.
    if (difference && state.alignment) {
        return stepAlignedDifference(state, ui, direction == Direction::Next);
    }
    const auto pattern = difference ? std::optional<InputPattern>() : typedPatternOrSay(ui);
    if (!difference && !pattern) {
        return refreshStatus(state, ui);
    }
    state.searchRan = true;
    BufferPane& pane = *state.activePane;
    const bool next = direction == Direction::Next;
    // While Find All's list for this input shows, F3 and Shift+F3 step it.
    if (!difference && stepMatches(state, ui, next)) {
        return 1;
    }
    const SearchPattern wanted = pattern ? searchPatternOf(*pattern) : SearchPattern{};
    // A process may have mapped or unmapped memory since the last look.
    refreshMappings(state.upperPane);
    refreshMappings(state.lowerPane);
    // Next starts one past the selection start, so a repeated Find next
    // moves on from the current match (and finds overlapping matches one by
    // one); Previous finds a match that begins before the selection start.
    // The difference search stops once per run of differing bytes: Next
    // starts past the run the selection starts in (see searchFrom).
    const Address start =
        next && !difference ? pane.view().selection.start() + 1 : pane.view().selection.start();
    const Size matchLength = difference ? 1 : pattern->count;
    Address result = NOT_FOUND;
    // The search thread reads these, not the panes' own ranges and mappings,
    // which Go to may refresh while it runs.
    const BufferSnapshot upper(state.upperPane);
    const BufferSnapshot lower(state.lowerPane);
    const BufferSnapshot& searched = &pane == &state.upperPane ? upper : lower;
    // The search from one address one way, as long work; false when cancelled.
    // Going on from the selection (not from an end after going round), the
    // difference search first steps over the run of differing bytes the
    // selection starts in, so that it stops once per run: at the run's first
    // byte going down the file, at its last byte going up.
    const auto searchFrom = [&](Address from, bool forward, Address& found, bool fromSelection = true) {
        LongWork search{"Searching", 0, nullptr};
        if (difference) {
            search.total = forward ? std::max(searchedBytesFrom(state.upperPane, from),
                                              searchedBytesFrom(state.lowerPane, from))
                                   : std::max(searchedBytesBefore(state.upperPane, from),
                                              searchedBytesBefore(state.lowerPane, from));
            search.body = [&, from, forward, fromSelection](WorkProgress& progress) {
                Address first = from;
                if (fromSelection) {
                    first = forward ? differingRunEnd(upper, lower, from, &progress)
                                    : differingRunStart(upper, lower, from, &progress);
                    if (progress.cancelled()) {
                        return false;
                    }
                }
                found = forward ? findDifferenceInMappings(upper, lower, first, &progress)
                                : findDifferenceBeforeInMappings(upper, lower, first, &progress);
                return found != NOT_FOUND || !progress.cancelled();
            };
        } else {
            search.total = forward ? searchedBytesFrom(pane, from) : searchedBytesBefore(pane, from);
            search.body = [&, from, forward](WorkProgress& progress) {
                found = forward ? findPatternInMappings(searched, from, wanted, &progress)
                                : findPatternBeforeInMappings(searched, from, wanted, &progress);
                return found != NOT_FOUND || !progress.cancelled();
            };
        }
        return runLongWork(state, ui, search) == WorkOutcome::Finished;
    };
    // A read failure noted from here on stopped this search.
    state.upperPane.forgetReadFailure();
    state.lowerPane.forgetReadFailure();
    if (!searchFrom(start, next, result)) {
        return refreshStatus(state, ui);
    }
    // A process that ended meanwhile gives no more bytes: the search did not
    // reach the end of its memory, whatever it found before.
    const BufferPane* ended = pane.processEnded()                            ? &pane
                              : difference && state.upperPane.processEnded() ? &state.upperPane
                              : difference && state.lowerPane.processEnded() ? &state.lowerPane
                                                                             : nullptr;
    bool selects = false;
    if (result == NOT_FOUND && ended != nullptr) {
        ui.showMessage({"Cannot search on: the process has ended.",
                        "Process " + std::to_string(ended->processId()) + " (" + ended->displayName(false) +
                            ") has ended; its memory can no longer be read.",
                        MessageButtons::Ok, MessageIcon::Error});
    } else if (const std::optional<Failure> failure =
                   difference ? searchReadFailure({&state.upperPane, &state.lowerPane}, direction, result)
                              : searchReadFailure({&pane}, direction, result)) {
        ui.showMessage({failure->text(), "", MessageButtons::Ok, MessageIcon::Error});
    } else if (result == NOT_FOUND) {
        const char* endText =
            next ? "End of file/block has been reached." : "Start of file/block has been reached.";
        Address wrapped = NOT_FOUND;
        if (!ui.asksBeforeWrapping()) {
            ui.showMessage({endText, "", MessageButtons::Ok, MessageIcon::Information});
        } else if (!searchFrom(next ? wrapStartOf(state, pane, difference)
                                    : wrapEndOf(state, pane, difference),
                               next, wrapped, false)) {
            return refreshStatus(state, ui);
        } else if (wrapped == NOT_FOUND) {
            // None anywhere: not the end's text, which would suggest there were some.
            ui.showMessage(
                {noMatchText(state, pane, difference, ui), "", MessageButtons::Ok, MessageIcon::Information});
        } else if (ui.showMessage({endText, next ? "Continue from the start?" : "Continue from the end?",
                                   MessageButtons::YesNo, MessageIcon::Question}) == MessageAnswer::Yes) {
            result = wrapped;
            selects = true;
        }
    } else {
        selects = true;
    }
    if (selects) {
        // Both panes go to a difference, so its two sides show one above
        // the other.
        if (difference) {
            BufferPane& other = state.otherPane(pane);
            other.setTop(rowStartOf(other, result, static_cast<Size>(state.panes.bytesPerRow)));
        }
        pane.view().setSelection(result, matchLength);
        pane.setTop(rowStartOf(pane, result, static_cast<Size>(state.panes.bytesPerRow)));
    }
    return refreshStatus(state, ui);
}

enum class Combination { Fill, Write, Xor, And };

const char* combineFailureText(Combination id) {
    switch (id) {
    case Combination::Write:
        return "Cannot write the pattern!";
    case Combination::Xor:
        return "Cannot XOR the selection!";
    case Combination::And:
        return "Cannot AND the selection!";
    case Combination::Fill:
        break;
    }
    return "Cannot fill the selection!";
}

// Fill, Write, XOR and AND: one edit at the selection start. Write copies
// the pattern once; the others cover the selection, repeating the pattern.
// A fill keeps only its pattern, and so does an AND with a pattern of zeros
// (every byte becomes 0). XOR and AND of a file's bytes lay the pattern over
// them as a lens, which keeps only the pattern too; where the bytes cannot
// be laid out in pieces (a process, a disk, an ELF file placed by its
// segments) they read the selection into the bytes of a patch.
int combine(AppState& state, UserInterface& ui, Combination id) {
    const auto pattern = typedBytesOrSay(ui);
    if (!pattern) {
        return refreshStatus(state, ui);
    }
    BufferPane& pane = *state.activePane;
    const Address start = pane.view().selection.start();
    if (!fitsOrSays(ui, combineFailureText(id), start,
                    id == Combination::Write ? pattern->count : pane.view().selection.length())) {
        return refreshStatus(state, ui);
    }
    if (id == Combination::Write) {
        if (!pane.addPatch(start, pattern->count, pattern->bytes.data())) {
            showEditFailure(ui, combineFailureText(id));
        }
        return refreshStatus(state, ui);
    }
    const Size length = pane.view().selection.length();
    // An empty selection gets no patch: there is nothing to cover.
    if (length == 0) {
        return refreshStatus(state, ui);
    }
    const auto patternBytes = pattern->bytes.begin();
    const bool zeros = std::all_of(patternBytes, patternBytes + static_cast<std::ptrdiff_t>(pattern->count),
                                   [](Byte value) { return value == 0; });
    if (id == Combination::Fill || (id == Combination::And && zeros)) {
        if (!pane.addFill(start, length, pattern->bytes.data(), pattern->count)) {
            showEditFailure(ui, combineFailureText(id));
        }
        return refreshStatus(state, ui);
    }
    const bool fromWithin = start >= pane.baseAddress && start - pane.baseAddress <= pane.size;
    if (fromWithin && pane.whyLayoutIsFixed().empty()) {
        if (!pane.transformBytes(start, length,
                                 id == Combination::Xor ? LensOperation::Xor : LensOperation::And,
                                 pattern->bytes.data(), pattern->count)) {
            ui.showMessage(
                {combineFailureText(id), pane.lastError(), MessageButtons::Ok, MessageIcon::Error});
        }
        return refreshStatus(state, ui);
    }
    const PatternOperation operation = id == Combination::Xor ? PatternOperation::Xor : PatternOperation::And;
    WorkBytes work;
    const LongWork making{
        id == Combination::Xor ? "Applying XOR" : "Applying AND", length, [&](WorkProgress& progress) {
            return combineWithPattern(pane, start, length, operation, *pattern, progress, work);
        }};
    if (runLongWork(state, ui, making) == WorkOutcome::Cancelled) {
        return refreshStatus(state, ui);
    }
    if (!work || !pane.addPatch(start, std::move(*work))) {
        showEditFailure(ui, combineFailureText(id));
    }
    return refreshStatus(state, ui);
}

} // namespace

int undoCommand(AppState& state, UserInterface& ui) {
    state.activePane->undo();
    return refreshStatus(state, ui);
}

namespace {

// "Undo All takes back 3 edits.", with the patches when an edit made several
// (an import, a paste of a patch file): "... 2 edits (1200 patches)." The
// edits are the undo steps, inserts, deletes and XORs among them.
std::string undoAllDetail(const EditBuffer& buffer) {
    std::size_t steps = 0;
    std::size_t patches = 0;
    buffer.forEachEdit([&steps, &patches](const BufferEdit& edit) {
        if (!edit.joinsPrevious) {
            ++steps;
        }
        if (edit.patch != nullptr) {
            ++patches;
        }
    });
    const auto counted = [](std::size_t count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    std::string detail = "Undo All takes back " + counted(steps, "edit", "edits");
    if (patches > steps) {
        detail += " (" + counted(patches, "patch", "patches") + ")";
    }
    return detail + ".";
}

} // namespace

int undoAllCommand(AppState& state, UserInterface& ui) {
    const MessageAnswer answer =
        ui.showMessage({"Are you sure you want to do it?", undoAllDetail(*state.activePane),
                        MessageButtons::YesNo, MessageIcon::Question});
    if (answer != MessageAnswer::Yes) {
        return 0;
    }
    // One step, so that one Redo puts every patch back.
    state.activePane->undoAll();
    return refreshStatus(state, ui);
}

int redoCommand(AppState& state, UserInterface& ui) {
    state.activePane->redo();
    return refreshStatus(state, ui);
}

// Copy does not refresh: nothing visible changes.
int copyCommand(AppState& state, UserInterface& ui) {
    const BufferPane& pane = *state.activePane;
    // An empty selection (its end below its start, halfway through a drag)
    // has nothing to copy.
    const Address start = pane.view().selection.start();
    const Size length = pane.view().selection.length();
    WorkBytes bytes;
    const LongWork reading{"Copying", length, [&](WorkProgress& progress) {
                               return length == 0 || readShownBytes(pane, start, length, progress, bytes);
                           }};
    // A cancelled Copy keeps the clipboard as it was; a failed one empties it.
    if (runLongWork(state, ui, reading) == WorkOutcome::Cancelled) {
        return 1;
    }
    state.clipboardBytes.reset();
    if (!bytes) {
        // The selection's copy is the only thing that can fail: its memory.
        showEditFailure(ui, "Cannot copy the data!");
        return 1;
    }
    state.clipboardBytes = std::move(bytes);
    // The desktop gets them too, for other programs; without the memory for
    // the text form only the program's own clipboard has them.
    try {
        ui.putOnDesktopClipboard(*state.clipboardBytes, hexPairsText(*state.clipboardBytes));
    } catch (const std::bad_alloc&) {
        ui.showMessage({"Cannot copy the data!",
                        "There is not enough memory to give the bytes to the desktop's clipboard as text; "
                        "Paste in Tav has them.",
                        MessageButtons::Ok, MessageIcon::Error});
    }
    return 1;
}

int pasteCommand(AppState& state, UserInterface& ui) {
    if (!state.clipboardBytes || state.clipboardBytes->empty()) {
        return refreshStatus(state, ui);
    }
    if (!fitsOrSays(ui, "Cannot paste the data!", state.activePane->view().selection.start(),
                    state.clipboardBytes->size())) {
        return refreshStatus(state, ui);
    }
    const std::vector<Byte>& clipboard = *state.clipboardBytes;
    WorkBytes bytes;
    const LongWork copying{"Pasting", clipboard.size(),
                           [&](WorkProgress& progress) { return copyBytes(clipboard, progress, bytes); }};
    if (runLongWork(state, ui, copying) == WorkOutcome::Cancelled) {
        return refreshStatus(state, ui);
    }
    if (bytes && state.activePane->inserts()) {
        insertBeforeSelection(state, ui, std::move(*bytes), "Cannot paste the data!");
    } else if (!bytes ||
               !state.activePane->addPatch(state.activePane->view().selection.start(), std::move(*bytes))) {
        showEditFailure(ui, "Cannot paste the data!");
    }
    return refreshStatus(state, ui);
}

// Paste Special: what the desktop's clipboard holds, as one patch at the
// selection start. Raw bytes (application/octet-stream) win over the text;
// the text is hex pairs or a pattern of the input language.
int pasteSpecialCommand(AppState& state, UserInterface& ui) {
    const DesktopClipboard clipboard = ui.desktopClipboard();
    std::optional<std::vector<Byte>> bytes;
    std::string refusal;
    if (clipboard.bytes && !clipboard.bytes->empty()) {
        bytes = clipboard.bytes;
    } else {
        bytes = bytesOfClipboardText(clipboard.text, refusal);
    }
    BufferPane& pane = *state.activePane;
    if (!refusal.empty()) {
        ui.showMessage({refusal, "", MessageButtons::Ok, MessageIcon::Error});
    } else if (!bytes) {
        ui.showMessage(
            {"The clipboard holds no bytes to paste.", "", MessageButtons::Ok, MessageIcon::Information});
    } else if (!fitsOrSays(ui, "Cannot paste the data!", pane.view().selection.start(), bytes->size())) {
    } else if (pane.inserts()) {
        insertBeforeSelection(state, ui, std::move(*bytes), "Cannot paste the data!");
    } else if (!pane.addPatch(pane.view().selection.start(), bytes->size(), bytes->data())) {
        ui.showMessage({"Cannot paste the data!", "", MessageButtons::Ok, MessageIcon::Error});
    }
    return refreshStatus(state, ui);
}

int selectAllCommand(AppState& state, UserInterface& ui) {
    BufferPane& pane = *state.activePane;
    pane.view().setSelection(pane.baseAddress, pane.size);
    return refreshStatus(state, ui);
}

// Find (Ctrl+F) only brings the input box forward with its text selected:
// Enter there, or Find next, searches for what the user typed.
int findCommand(AppState& state, UserInterface& ui) {
    state.settings.showInput = 1;
    ui.layoutMainWindow();
    ui.focusInputBox();
    return 1;
}

// Clear history keeps the command items, the empty item and the edit text;
// it does not refresh.
int clearHistoryCommand(AppState&, UserInterface& ui) {
    while (ui.deleteInputItem(HISTORY_START_INDEX)) {
    }
    return 1;
}

namespace {

// The selection goes along (one byte), so typing after a Go to edits there.
void goToAddress(AppState& state, UserInterface& ui, Address address) {
    state.activePane->setTop(address);
    state.activePane->view().setSelection(address, 1);
    // A byte half typed elsewhere is given up: the next digit starts a new one.
    if (state.activePane->view().editState == EditState::LowNibble) {
        state.activePane->view().editState = EditState::HighNibble;
    }
    // Picked in the input box or asked for in a dialog, Go to would leave the keys there.
    ui.focusPane(state.activePane == &state.lowerPane ? PaneSlot::Lower : PaneSlot::Upper);
}

} // namespace

int goToCommand(AppState& state, UserInterface& ui) {
    // The selection goes along (one byte), so typing after a Go to edits there.
    const auto pattern = typedPatternOrSay(ui);
    if (pattern && pattern->masked()) {
        ui.showMessage({MASKED_PATTERN_REFUSAL, "", MessageButtons::Ok, MessageIcon::Error});
    } else if (pattern) {
        refreshMappings(*state.activePane);
        goToAddress(state, ui, pattern->leadingValue(8));
    }
    return refreshStatus(state, ui);
}

int goToAddressCommand(AppState& state, UserInterface& ui) {
    BufferPane& pane = *state.activePane;
    std::string typed = state.lastGoTo;
    for (;;) {
        const std::optional<std::string> answer = ui.askText({"Go To", std::string(GO_TO_PROMPT), typed});
        if (!answer) {
            return 0;
        }
        typed = *answer;
        // The mappings are read afresh only when nothing reads them meanwhile.
        if (!state.workRunning) {
            refreshMappings(pane);
        }
        if (const auto address =
                goToTarget(typed, pane.view().selection.start(), pane.baseAddress, pane.size)) {
            state.lastGoTo = typed;
            goToAddress(state, ui, *address);
            return refreshStatus(state, ui);
        }
        ui.showMessage({"\"" + typed + "\" is no address.", std::string(GO_TO_PROMPT), MessageButtons::Ok,
                        MessageIcon::Error});
    }
}

int insertBookmarkCommand(AppState& state, UserInterface& ui) {
    BufferPane& pane = *state.activePane;
    pane.view().insertBookmark(pane.view().selection.start(), pane.view().selection.length());
    return refreshStatus(state, ui);
}

int resetBookmarksCommand(AppState& state, UserInterface& ui) {
    state.activePane->view().resetBookmarks();
    return refreshStatus(state, ui);
}

std::optional<InputPattern> typedPattern(const UserInterface& ui) {
    const std::u16string text = ui.inputEditText();
    if (text.empty()) {
        return std::nullopt;
    }
    InputPattern pattern = parseInput(text);
    if (pattern.empty()) {
        return std::nullopt;
    }
    return pattern;
}

std::optional<InputPattern> typedPatternOrSay(UserInterface& ui) {
    const std::u16string text = ui.inputEditText();
    if (text.empty()) {
        return std::nullopt;
    }
    InputPattern pattern = parseInput(text);
    if (!pattern.refusal.empty()) {
        ui.showMessage({pattern.refusal, "", MessageButtons::Ok, MessageIcon::Error});
        return std::nullopt;
    }
    if (pattern.empty()) {
        return std::nullopt;
    }
    return pattern;
}

std::optional<InputPattern> typedBytesOrSay(UserInterface& ui) {
    auto pattern = typedPatternOrSay(ui);
    if (pattern && pattern->masked()) {
        ui.showMessage({MASKED_PATTERN_REFUSAL, "", MessageButtons::Ok, MessageIcon::Error});
        return std::nullopt;
    }
    return pattern;
}

int findNextCommand(AppState& state, UserInterface& ui) {
    return findNearest(state, ui, Direction::Next);
}

int findPreviousCommand(AppState& state, UserInterface& ui) {
    return findNearest(state, ui, Direction::Previous);
}

int findNextDifferenceCommand(AppState& state, UserInterface& ui) {
    return findNearest(state, ui, Direction::Next, Sought::Difference);
}

int findPreviousDifferenceCommand(AppState& state, UserInterface& ui) {
    return findNearest(state, ui, Direction::Previous, Sought::Difference);
}

int backToStartCommand(AppState& state, UserInterface& ui) {
    state.activePane->setRange(true, 0, 0);
    return refreshStatus(state, ui);
}

int fillCommand(AppState& state, UserInterface& ui) {
    return combine(state, ui, Combination::Fill);
}

int writeCommand(AppState& state, UserInterface& ui) {
    return combine(state, ui, Combination::Write);
}

int xorCommand(AppState& state, UserInterface& ui) {
    return combine(state, ui, Combination::Xor);
}

int andCommand(AppState& state, UserInterface& ui) {
    return combine(state, ui, Combination::And);
}

int jumpToBookmarkCommand(AppState& state, UserInterface& ui, int n) {
    BufferPane& pane = *state.activePane;
    pane.setTop(pane.view().bookmarkAt(n));
    return refreshStatus(state, ui);
}

} // namespace tav
