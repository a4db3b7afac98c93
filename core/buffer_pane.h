#pragma once
// An EditBuffer bound to the pane that shows it: its typing state and the
// scroll bar kept in step by setTop and setRange.

#include "core/edit_buffer.h"
#include "core/pane_view.h"

namespace tav {

// The scroll bar counts in units of this many bytes (of a process's line of
// mapped bytes, gaps one row each): the buffer, the pane's rows, its scroll
// targets and its widget all step by it.
inline constexpr Size SCROLL_UNIT = 16;

// What the next typed key fills in.
enum class EditState : int { HighNibble = 0, LowNibble = 1, Character = 2 };

class BufferPane : public EditBuffer {
public:
    explicit BufferPane(PaneView* view = nullptr) : paneView(view) {}
    ~BufferPane() override = default;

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

    PaneView* paneView = nullptr;
    EditState editState = EditState::HighNibble;
    // The buffer's change count right after a high digit's patch: while it
    // holds, that patch is the one the low digit completes.
    std::uint64_t highDigitChange = 0;
    // The ends of a selection made from the keyboard or by Shift+click: the
    // anchor stays where the selection began, the moving end follows the
    // keys. They describe the selection only while it still runs between
    // them; any other change of the selection (a click, a search) makes its
    // start the anchor and its end the moving end again.
    Address selectionAnchor = 0;
    Address selectionMovingEnd = 0;
    // A Shift+press is extending the selection from the anchor until the release.
    bool pointerExtends = false;
    // Typed bytes are inserted before the caret instead of written over the
    // byte there (the Insert key). Only a buffer that can grow and shrink
    // inserts: elsewhere typing overwrites whatever this says.
    bool insertMode = false;
    [[nodiscard]] bool inserts() const { return insertMode && whyLayoutIsFixed().empty(); }
};

} // namespace tav
