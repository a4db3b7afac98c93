#pragma once
// The one place where what the shell keeps of a buffer's addresses follows
// the buffer's moves (an insert, a delete, or an undo or redo of one): the
// named bookmarks and the Find All list. The pane's view (its selection and
// numbered bookmarks) follows the buffer on its own, told first; an
// alignment of the panes goes stale by the buffer's change count. Anything
// new that the shell keeps of a buffer's addresses moves here too.

#include "core/layout_move.h"

namespace tav {

struct AppState;
class BufferPane;
struct MatchList;

// Moves the list's rows as move moves their bytes: a match whose bytes were
// deleted (any of them) is dropped from the rows and the count; the others
// move with their first byte.
void moveMatches(MatchList& list, const LayoutMove& move);

class ShellLayoutFollower final : public LayoutFollower {
public:
    explicit ShellLayoutFollower(AppState& state) : state_(state) {}
    void bytesMoved(const EditBuffer& buffer, const LayoutMove& move) override;

private:
    AppState& state_;
};

} // namespace tav
