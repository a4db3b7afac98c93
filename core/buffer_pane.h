#pragma once
// An EditBuffer bound to the pane that shows it: the pane's view of it (top
// row, selection, bookmarks, typing state), which follows the buffer's
// layout moves, and the scroll bar kept in step by setTop and setRange.

#include "core/buffer_view.h"
#include "core/edit_buffer.h"
#include "core/pane_view.h"

namespace tav {

// The scroll bar counts in units of this many bytes (of a process's line of
// mapped bytes, gaps one row each): the buffer, the pane's rows, its scroll
// targets and its widget all step by it.
inline constexpr Size SCROLL_UNIT = 16;

class BufferPane : public EditBuffer {
public:
    explicit BufferPane(PaneView* scrollView = nullptr);
    ~BufferPane() override;
    BufferPane(const BufferPane&) = delete;
    BufferPane& operator=(const BufferPane&) = delete;

    // topAddress = address; the scroll position becomes 0 below baseAddress,
    // else (address - baseAddress) / 16. With mappings the position counts
    // the mapped bytes before address instead, each gap as one unit, so the
    // bar follows the mappings and not terabytes of nothing.
    Address setTop(Address address);
    // A non-zero base or size replaces the field; the scroll range becomes
    // 0..size/16 (with mappings: the mapped bytes and gaps, as setTop counts
    // them); with moveToBase the selection collapses to baseAddress and the
    // top moves there.
    bool setRange(bool moveToBase, Address base, Size newSize);

    // The scroll position of a top at address, and the highest one.
    [[nodiscard]] Size scrollPositionOf(Address address) const;
    [[nodiscard]] Size scrollMaximum() const;

    // The view of this pane: its top row, selection, bookmarks and typing.
    [[nodiscard]] BufferView& view() { return view_; }
    [[nodiscard]] const BufferView& view() const { return view_; }
    // True when typed bytes go in before the caret: the view is in insert
    // mode and the buffer can grow and shrink.
    [[nodiscard]] bool inserts() const { return view_.insertMode && whyLayoutIsFixed().empty(); }

    PaneView* paneView = nullptr;

private:
    BufferView view_{*this};
};

} // namespace tav
