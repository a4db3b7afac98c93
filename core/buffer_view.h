#pragma once
// Where one pane is in a buffer: the top row, the selection, the numbered
// bookmarks and the state of typing. The buffer holds the bytes and tells
// each view that follows it when its addresses move (an insert, a delete, or
// an undo or redo of one); the view moves what it holds by the rules of
// layout_move.h. Addresses here are never compared with the buffer's range.

#include "core/layout_move.h"
#include "core/selection.h"
#include "source/types.h"

#include <array>
#include <cstdint>

namespace tav {

// The colour class of a byte, as classify reports it (Differs comes from the
// painter, which compares with the other buffer).
enum class RegionClass : std::uint32_t { Plain = 0, Selected = 1, Patched = 2, Differs = 3, Bookmarked = 4 };

struct Bookmark {
    Address address = 0;
    Size length = 0;
};

inline constexpr int BOOKMARK_COUNT = 8;

// What the next typed key fills in.
enum class EditState : int { HighNibble = 0, LowNibble = 1, Character = 2 };

class BufferView final : public LayoutFollower {
public:
    // Follows buffer's layout moves until it ends; buffer must outlive it.
    explicit BufferView(EditBuffer& buffer);
    ~BufferView() override;
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;

    Address setSelection(Address address, Size length);
    int insertBookmark(Address address, Size length);
    void resetBookmarks();
    // The n-th bookmark, 0 the oldest of the last eight insertions, 7 the newest.
    [[nodiscard]] Address bookmarkAt(int n, Size* length = nullptr) const;
    // The class of the byte at address as this view shows it and, in run,
    // how many bytes from there on share that answer (0: no answer for this
    // byte; show it Plain).
    [[nodiscard]] RegionClass classify(Address address, Size& run) const;

    // The selection and the bookmarks follow the bytes; the top row stays
    // where it was, as a scroll position does.
    void bytesMoved(const EditBuffer& buffer, const LayoutMove& move) override;

    Address topAddress = 0;
    Selection selection;
    std::int32_t bookmarkCounter = 0;
    std::array<Bookmark, BOOKMARK_COUNT> bookmarks{};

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

private:
    EditBuffer& buffer_;
};

} // namespace tav
