#pragma once
// Edit > Find All and what follows from its list: every match of the input
// box's pattern in the active pane, kept for that pane (commands/match_list.h)
// and shown in the results panel; a row's match selected; F3 and Shift+F3
// stepping the list while it shows; File > Export Matches.

#include "input/find_all.h"
#include "commands/app_state.h"
#include "commands/match_list.h"
#include "commands/user_interface.h"

#include <cstddef>
#include <string>

namespace tav {

// Runs Find All as long work ("Finding all"): a stopped run keeps what it
// found. also, when given, takes every match as it is found, the kept rows'
// cap aside (the batch mode prints them). 0 when nothing ran (no pattern, or
// other work runs).
int findAllCommand(AppState& state, UserInterface& ui, MatchSink* also = nullptr);

// Selects the match of row in the list of the pane in slot and scrolls to it.
int selectMatchRow(AppState& state, UserInterface& ui, PaneSlot slot, std::size_t row);

// F3 (forward) and Shift+F3: the list's next or previous match from the
// active pane's selection start; past either end the window offers to go on
// from the other. False when the list does not apply (it does not show,
// belongs to another input or has no rows): Find next searches then.
bool stepMatches(AppState& state, UserInterface& ui, bool forward);

// The results panel's Run Again: Find All once more in the pane in slot
// for the input its list was made for, which goes back into the input box.
int runMatchesAgainCommand(AppState& state, UserInterface& ui, PaneSlot slot);

// File > Export Matches: the active pane's list as text, one address a line.
int exportMatchesCommand(AppState& state, UserInterface& ui);
// The text written: each kept row's address in hex as the status row writes
// positions, one a line.
[[nodiscard]] std::string matchesText(const MatchList& list);

// What the panel's heading and the status row say of a list: "3 matches",
// "1 match", "1,000,000 of 1,234,567 matches shown", with "stopped at 7F00"
// and "the data has changed since: run again?" when they apply.
[[nodiscard]] std::string matchSummary(const MatchList& list, bool stale);

// What the results panel's heading says of the list of pane: its name, the
// input searched and matchSummary, or that no Find All ran there yet.
[[nodiscard]] std::string resultsHeading(const BufferPane& pane, const MatchList& list);

// The bytes around a match as the results panel shows them, in six parts
// that read one after the other: up to MATCH_CONTEXT bytes before it, the
// match (its first MATCH_SHOWN bytes, then "…"), up to MATCH_CONTEXT after
// it, as hex pairs ("4B 4C 46 " "7F 45" " 02 01 01"), then the same bytes as the
// pane's characters column shows them, after two spaces. Bytes that cannot
// be read (before the data, in a gap) are left out.
struct MatchContext {
    std::string hexBefore;
    std::string hexMatch;
    std::string hexAfter;
    std::string charsBefore;
    std::string charsMatch;
    std::string charsAfter;
};
inline constexpr Size MATCH_CONTEXT = 3;
inline constexpr Size MATCH_SHOWN = 16;
[[nodiscard]] MatchContext matchContext(const EditBuffer& buffer, Address match, Size length);

// The line a match gets in the batch mode's output and the panel's address
// column: the address as the status row writes it, for a process a tab and
// the mapping it lies in ("libc.so.6 r-xp").
[[nodiscard]] std::string matchAddressText(const EditBuffer& buffer, Address match, char separator = '\t');

} // namespace tav
