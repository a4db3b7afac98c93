/*
 * Runs one search over the active pane and keeps the result as that pane's match list, which the
 * other commands here work from. findAllCommand fills a fresh list through ListSink while the
 * search runs, then puts it in state.matches in place of the old one. selectMatchRow turns a row
 * into the pane's selection, and stepMatches picks the row from the current selection start.
 * runMatchesAgainCommand goes back through findAllCommand, and exportMatchesCommand writes the
 * kept rows to a file. The text helpers word the list and the bytes around a match.
 */
#include "commands/find_all_command.h"

#include "core/buffer_snapshot.h"
#include "input/mapped_search.h"
#include "input/search_pattern.h"
#include "pane/pane_rows.h"
#include "pane/row_composer.h"
#include "commands/data_commands.h"
#include "commands/long_work.h"
#include "commands/pane_operations.h"
#include "commands/status.h"
#include "commands/status_text.h"
#include "commands/view_panels.h"
#include "source/file_paths.h"
#include "source/file_source.h"
#include "source/memory_map.h"
#include "source/safe_save.h"
#include "source/utf_text.h"

#include <algorithm>
#include <array>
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

std::string withThousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so an inserted comma does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Three digits or fewer stay as they are.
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

std::string resultsHeading(const BufferPane& pane, const MatchList& list) {
    const std::string name = pane.displayName(false);
    // ran tells a pane never searched from one whose search found nothing; the latter reads "0
    // matches".
    if (!list.ran) {
        return name + ": no Find All has run here yet (Edit > Find All, Ctrl+Alt+F).";
    }
    return name + ", " + utf16ToUtf8(list.input) + ": " + matchSummary(list, list.staleFor(pane));
}

MatchContext matchContext(const EditBuffer& buffer, Address match, Size length) {
    // Taking the smaller of match and the base address keeps the subtraction from wrapping: a
    // match 2 bytes after the base gives 2, one at or below it gives 0.
    const Size shown = std::min(length, MATCH_SHOWN);
    // The bytes before the match, as many as can be read up to it.
    Size before = std::min<Size>(MATCH_CONTEXT, match - std::min(match, buffer.baseAddress));
    std::array<Byte, MATCH_CONTEXT> leading{};
    // A short read means a byte between the start and the match is missing, so the start moves one
    // byte closer and the read is tried again. What remains touches the match without a gap and
    // lies at the front of leading.
    while (before > 0 && buffer.read(match - before, before, leading.data()) < before) {
        --before;
    }
    std::array<Byte, MATCH_SHOWN + MATCH_CONTEXT> rest{};
    // What follows the shown part of a longer match is still the match, so no context is read for
    // it. A length of 20 asks for 16 bytes, a length of 2 for 5; the most asked for, 19 at a
    // length of 16, just fills rest.
    const Size wanted = length > MATCH_SHOWN ? shown : shown + MATCH_CONTEXT;
    const Size read = buffer.read(match, wanted, rest.data());
    // A short read counts towards the match first: with a length of 4 and 3 bytes read, inMatch is
    // 3 and after is 0.
    const Size inMatch = std::min(read, shown);
    const Size after = read - inMatch;

    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const auto hexOf = [](const Byte* bytes, Size count, std::string& hex) {
        for (Size i = 0; i < count; ++i) {
            if (!hex.empty()) {
                hex += ' ';
            }
            hex += DIGITS[bytes[i] >> 4];
            hex += DIGITS[bytes[i] & 0xF];
        }
    };
    const auto charsOf = [](const Byte* bytes, Size count) {
        std::string chars;
        for (Size i = 0; i < count; ++i) {
            chars += static_cast<char>(shownCharacter(bytes[i]));
        }
        return chars;
    };
    MatchContext context;
    hexOf(leading.data(), before, context.hexBefore);
    // The blank between the parts belongs to the context and is added only when there is some, so
    // a match at the start of the data gets no leading blank.
    if (before > 0) {
        context.hexBefore += ' ';
    }
    hexOf(rest.data(), inMatch, context.hexMatch);
    if (length > shown) {
        context.hexMatch += " \xE2\x80\xA6"; // " …"
    }
    hexOf(rest.data() + inMatch, after, context.hexAfter);
    if (after > 0) {
        context.hexAfter.insert(0, 1, ' ');
    }
    context.charsBefore = "  " + charsOf(leading.data(), before);
    context.charsMatch = charsOf(rest.data(), inMatch);
    if (length > shown) {
        context.charsMatch += "\xE2\x80\xA6"; // "…"
    }
    context.charsAfter = charsOf(rest.data() + inMatch, after);
    return context;
}

int findAllCommand(AppState& state, UserInterface& ui, MatchSink* also) {
    if (state.workRunning) {
        return 0;
    }
    // Without a pattern the function leaves here, before anything of the pane's old list is
    // touched.
    const auto pattern = typedPatternOrSay(ui);
    if (!pattern) {
        return refreshStatus(state, ui);
    }
    BufferPane& pane = *state.activePane;
    // Must come before the byte count and the snapshot below, so that both are taken from the
    // refreshed mappings.
    refreshMappings(pane);
    // Filled apart from the pane's list, which therefore stays whole until the work has ended.
    MatchList found;
    found.ran = true;
    found.run = ++state.findAllRuns;
    // stepMatches compares this text with the input box, and runMatchesAgainCommand puts it back
    // there. The change count below is read before the search starts, so that it belongs to the
    // data searched.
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
    // The body writes to ended and found by reference, and both are read right after this call, so
    // the body must have ended when it returns.
    runLongWork(state, ui, work);
    found.stopped = ended.cancelled;
    found.stoppedAt = ended.stoppedAt;
    state.matches(pane) = std::move(found);
    if (!state.resultsShown) {
        setViewShown(state, ui, View::Results, true);
    }
    ui.showMatches(state.slotOf(pane));
    ui.setStatusNote(matchSummary(state.matches(pane), false));
    return refreshStatus(state, ui);
}

int selectMatchRow(AppState& state, UserInterface& ui, PaneSlot slot, std::size_t row) {
    BufferPane& pane = state.pane(slot);
    MatchList& list = state.matches(pane);
    // A row beyond the list gives 0 and leaves the selection and the active pane alone.
    if (row >= list.rows.size()) {
        return 0;
    }
    list.current = static_cast<std::int64_t>(row);
    const Address match = list.rows[row];
    // Picking a row in the other pane's list also makes that pane the active one, which later
    // commands then work on.
    state.activePane = &pane;
    pane.view().setSelection(match, list.length);
    pane.setTop(rowStartOf(pane, match, static_cast<Size>(state.panes.bytesPerRow)));
    ui.showMatches(slot);
    return refreshStatus(state, ui);
}

bool stepMatches(AppState& state, UserInterface& ui, bool forward) {
    BufferPane& pane = *state.activePane;
    const MatchList& list = state.matches(pane);
    if (!state.resultsShown || list.rows.empty() || list.input != ui.inputEditText()) {
        return false;
    }
    // The nearest listed match after (before) the selection start; past the
    // last one (before the first) the window offers to go on from the other
    // end, as Find next does.
    const Address from = pane.view().selection.start();
    // Both searches need the rows in ascending order. With rows at 10, 20 and 30 and the selection
    // at 20, forward finds 30 (row 2); backward finds 20 itself, and the step of one below gives
    // 10 (row 0).
    const auto next = forward ? std::upper_bound(list.rows.begin(), list.rows.end(), from)
                              : std::lower_bound(list.rows.begin(), list.rows.end(), from);
    std::size_t row = 0;
    if (forward ? next == list.rows.end() : next == list.rows.begin()) {
        const char* endText =
            forward ? "End of file/block has been reached." : "Start of file/block has been reached.";
        if (!ui.asksBeforeWrapping()) {
            ui.showMessage({endText, "", MessageButtons::Ok, MessageIcon::Information});
            // True although nothing moved: the list has answered the key, and false would make
            // Find next search as well.
            return true;
        }
        if (ui.showMessage({endText, forward ? "Continue from the start?" : "Continue from the end?",
                            MessageButtons::YesNo, MessageIcon::Question}) != MessageAnswer::Yes) {
            return true;
        }
        row = forward ? 0 : list.rows.size() - 1;
    } else {
        row = static_cast<std::size_t>(next - list.rows.begin()) - (forward ? 0 : 1);
    }
    selectMatchRow(state, ui, state.slotOf(pane), row);
    return true;
}

int runMatchesAgainCommand(AppState& state, UserInterface& ui, PaneSlot slot) {
    BufferPane& pane = state.pane(slot);
    const MatchList& list = state.matches(pane);
    if (!list.ran || state.workRunning) {
        return 0;
    }
    state.activePane = &pane;
    // findAllCommand takes its pattern from the input box and its pane from activePane, so both
    // are set first. It also replaces the list that list refers to, so that must not be read
    // afterwards.
    ui.setInputEditText(list.input);
    return findAllCommand(state, ui);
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
    // A run without matches passes this test and goes on with an empty text.
    if (!list.ran) {
        ui.showMessage({"Run Find All first: there are no matches to export.", "", MessageButtons::Ok,
                        MessageIcon::Information});
        return 1;
    }
    std::string path = state.activePane->displayName(true);
    path = path.empty() ? "matches.txt" : path + ".matches.txt";
    while (true) {
        if (!ui.runFileChooser(path, FileChooserPurpose::ExportMatches)) {
            return 1;
        }
        // As Export Patches does: another file under the chosen name is
        // replaced only when the user says so; No goes back to the chooser.
        if (!namesAnotherExistingFile(path, std::string()) ||
            ui.showMessage({"The file already exists. Do you want to replace it?", path,
                            MessageButtons::YesNo, MessageIcon::Question}) == MessageAnswer::Yes) {
            break;
        }
    }
    std::string error;
    try {
        const std::string text = matchesText(list);
        // The run points into text without copying it, so text must live until saveFile returns.
        const std::vector<ByteRun> runs{{0, text.size(), reinterpret_cast<const Byte*>(text.data())}};
        if (saveFile(path, nullptr, runs, error, SaveBase::Replace) != nullptr) {
            return 1;
        }
    } catch (const std::bad_alloc&) {
        // Building the text can fail in either of two ways, no memory or a string too long; both
        // end in the same message.
        error = "There is not enough memory to build the list.";
    } catch (const std::length_error&) {
        error = "There is not enough memory to build the list.";
    }
    ui.showMessage({"Cannot export the matches!", error, MessageButtons::Ok, MessageIcon::Error});
    return 0;
}

} // namespace tav
