#include "core/buffer_pane.h"

namespace tav {

Address BufferPane::setTop(Address address) {
    topAddress = address;
    if (paneView != nullptr) {
        paneView->setScrollPosition(address < baseAddress ? 0 : (address - baseAddress) / 16);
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
        paneView->setScrollRange(size / 16);
    }
    if (moveToBase) {
        selection = Selection::of(baseAddress, 1);
        setTop(baseAddress);
    }
    return true;
}

} // namespace tav
