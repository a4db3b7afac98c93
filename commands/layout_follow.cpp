#include "commands/layout_follow.h"

#include "commands/app_state.h"

#include <algorithm>

namespace tav {

void moveMatches(MatchList& list, const LayoutMove& move) {
    const Size length = std::max<Size>(list.length, 1);
    std::size_t kept = 0;
    for (const Address row : list.rows) {
        // A match ending before the removed bytes or starting after them keeps all its bytes.
        const bool lostBytes =
            move.removed > 0 && row < move.address + move.removed && row + length > move.address;
        if (lostBytes) {
            continue;
        }
        list.rows[kept++] = move.moved(row);
    }
    const std::size_t dropped = list.rows.size() - kept;
    list.rows.resize(kept);
    list.count -= std::min<std::uint64_t>(list.count, dropped);
    if (list.current >= static_cast<std::int64_t>(kept)) {
        list.current = static_cast<std::int64_t>(kept) - 1;
    }
    if (list.stopped) {
        list.stoppedAt = move.moved(list.stoppedAt);
    }
}

void ShellLayoutFollower::bytesMoved(const EditBuffer& buffer, const LayoutMove& move) {
    const auto& pane = static_cast<const BufferPane&>(buffer);
    for (NamedBookmark& bookmark : state_.namedBookmarks(pane)) {
        const AddressRange range = move.movedRange(bookmark.address, bookmark.length);
        // A bookmark whose bytes were all deleted marks the place they were.
        bookmark.address = range.address;
        bookmark.length = std::max<Size>(range.length, 1);
    }
    moveMatches(state_.matches(pane), move);
}

} // namespace tav
