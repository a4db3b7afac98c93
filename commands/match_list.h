#pragma once
// What one Find All left for a pane: the addresses of its matches (the first
// MATCH_ROWS_KEPT of them, 8 bytes each), how many there were in all, and
// what it searched, so that the list can tell when the buffer has moved on
// since (an edit, an undo, another file) and offer to run again.

#include "source/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tav {

class EditBuffer;

// The rows a list keeps; the count goes on past them.
inline constexpr std::size_t MATCH_ROWS_KEPT = 1'000'000;

// The colour matches are marked in until the state file names another: a
// light green, apart from the selection, patch, difference and bookmark colours.
inline constexpr std::uint32_t DEFAULT_MATCH_COLOUR = 0xA8E6A0;

struct MatchList {
    // A Find All ran for this pane (the list may still be empty).
    bool ran = false;
    // The input text searched for, as typed, and the length of its pattern:
    // each match covers [address, address + length).
    std::u16string input;
    Size length = 0;
    // The first matches, ascending; at most MATCH_ROWS_KEPT.
    std::vector<Address> rows;
    // Every match found, past the kept rows too.
    std::uint64_t count = 0;
    // The run was stopped: every match before stoppedAt is counted, none
    // after it was looked for.
    bool stopped = false;
    Address stoppedAt = 0;
    // The memory for more rows ran out: the count went on without them.
    bool rowsFailed = false;
    // The buffer's revision when it ran; another one makes the list stale.
    std::uint64_t revision = 0;
    // The row F3 and Shift+F3 step from; -1 before the first step.
    std::int64_t current = -1;
    // Which Find All of the run made it (1 for the first), so that a view
    // of the list can tell a new list from the one it shows.
    std::uint64_t run = 0;

    [[nodiscard]] bool capped() const { return count > rows.size(); }
    [[nodiscard]] bool staleFor(const EditBuffer& buffer) const;
    // Takes a match in order: kept while there is room, counted always.
    void add(Address match) noexcept;
    // Forgets the run and frees its rows.
    void clear();
};

} // namespace tav
