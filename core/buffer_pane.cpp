#include "core/buffer_pane.h"

namespace tav {

Size BufferPane::scrollPositionOf(Address address) const {
    if (const MemoryMap* map = memoryMap()) {
        return map->linePosition(address) / SCROLL_UNIT;
    }
    return address < baseAddress ? 0 : (address - baseAddress) / SCROLL_UNIT;
}

Size BufferPane::scrollMaximum() const {
    if (const MemoryMap* map = memoryMap()) {
        return map->lineLength() / SCROLL_UNIT;
    }
    return size / SCROLL_UNIT;
}

Address BufferPane::setTop(Address address) {
    topAddress = address;
    if (paneView != nullptr) {
        paneView->setScrollPosition(scrollPositionOf(address));
    }
    return topAddress;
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
        selection = Selection::of(baseAddress, 1);
        setTop(baseAddress);
    }
    return true;
}

} // namespace tav
