/*
 * Ties a buffer's range to its pane's top row and scroll bar. setRange settles the base and size
 * first, then the bar's range, and moves the top last, because the position is worked out from the
 * new base. Without a PaneView the fields still change.
 */
#include "core/buffer_pane.h"

namespace tav {

BufferPane::BufferPane(PaneView* scrollView) : paneView(scrollView) {}

BufferPane::~BufferPane() = default;

Size BufferPane::scrollPositionOf(Address address) const {
    if (const MemoryMap* map = memoryMap()) {
        return map->linePosition(address) / SCROLL_UNIT;
    }
    // The test keeps the unsigned subtraction from wrapping. With base 0x1000, address 0x1234
    // gives 0x234 / 16 = 35.
    return address < baseAddress ? 0 : (address - baseAddress) / SCROLL_UNIT;
}

Size BufferPane::scrollMaximum() const {
    if (const MemoryMap* map = memoryMap()) {
        return map->lineLength() / SCROLL_UNIT;
    }
    return size / SCROLL_UNIT;
}

Address BufferPane::setTop(Address address) {
    view_.topAddress = address;
    if (paneView != nullptr) {
        paneView->setScrollPosition(scrollPositionOf(address));
    }
    return view_.topAddress;
}

bool BufferPane::setRange(bool moveToBase, Address base, Size newSize) {
    if (base != 0) {
        baseAddress = base;
    }
    if (newSize != 0) {
        size = newSize;
    }
    if (paneView != nullptr) {
        paneView->setScrollRange(scrollMaximum());
    }
    if (moveToBase) {
        view_.selection = Selection::of(baseAddress, 1);
        setTop(baseAddress);
    }
    return true;
}

} // namespace tav
