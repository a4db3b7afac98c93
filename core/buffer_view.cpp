#include "core/buffer_view.h"

#include "core/edit_buffer.h"

#include <algorithm>

namespace tav {
namespace {

// The 4096 cap keeps one answer past the selection from spanning more than
// a screenful.
constexpr Size LONGEST_RUN_PAST_SELECTION = 4096;

} // namespace

BufferView::BufferView(EditBuffer& buffer) : buffer_(buffer) {
    buffer_.addFollower(*this);
}

BufferView::~BufferView() {
    buffer_.removeFollower(*this);
}

Address BufferView::setSelection(Address address, Size length) {
    selection = Selection::of(address, length);
    return selection.start();
}

int BufferView::insertBookmark(Address address, Size length) {
    // The counter wraps freely; only its low three bits pick the slot.
    const auto counter = static_cast<std::uint32_t>(bookmarkCounter);
    const int slot = static_cast<int>(counter & 7U);
    bookmarkCounter = static_cast<std::int32_t>(counter + 1U);
    bookmarks[static_cast<std::size_t>(slot)] = {address, length};
    return slot;
}

void BufferView::resetBookmarks() {
    bookmarkCounter = 0;
    bookmarks.fill(Bookmark{});
}

Address BufferView::bookmarkAt(int n, Size* length) const {
    const auto slot = (static_cast<std::uint32_t>(bookmarkCounter) + static_cast<std::uint32_t>(n)) & 7U;
    const Bookmark& bookmark = bookmarks[slot];
    if (length != nullptr) {
        *length = bookmark.length;
    }
    return bookmark.address;
}

RegionClass BufferView::classify(Address address, Size& run) const {
    const Address start = selection.start();
    const Address end = selection.end();
    if (address < start) {
        run = start - address;
    } else if (address <= end) {
        run = end - address + 1;
        return RegionClass::Selected;
    } else {
        // An address equal to the start lands here only when the selection
        // runs backwards (end below start): no answer for that byte.
        run = start < address ? LONGEST_RUN_PAST_SELECTION : 0;
    }
    if (buffer_.changedAt(address, run)) {
        return RegionClass::Patched;
    }
    for (const Bookmark& bookmark : bookmarks) {
        if (address >= bookmark.address + bookmark.length) {
            continue;
        }
        if (address >= bookmark.address) {
            run = std::min(run, bookmark.address + bookmark.length - address);
            return RegionClass::Bookmarked;
        }
        run = std::min(run, bookmark.address - address);
    }
    return RegionClass::Plain;
}

void BufferView::bytesMoved(const EditBuffer& /*buffer*/, const LayoutMove& move) {
    selection = move.movedSelection(selection);
    for (Bookmark& bookmark : bookmarks) {
        if (bookmark.address == 0 && bookmark.length == 0) {
            continue; // an empty slot
        }
        const AddressRange range = move.movedRange(bookmark.address, bookmark.length);
        bookmark = {range.address, range.length};
    }
}

} // namespace tav
