/*
 * Turns the active buffer's bookmarks and a fixed set of commands into menu entries that carry
 * nothing but an id, a text and a nested list. The texts are formatted at the call, so a later
 * bookmark change needs a new call.
 */
#include "shell/context_menu.h"

#include "shell/command_ids.h"

#include <cstdio>

namespace tav {

// Address 0x12345678 with length 16 gives "1234:5678 [16]".
std::string bookmarkMenuText(Address address, Size length) {
    char text[80];
    std::snprintf(text, sizeof text, "%04llX:%04llX [%llu]", static_cast<unsigned long long>(address >> 16),
                  static_cast<unsigned long long>(address & 0xFFFF), static_cast<unsigned long long>(length));
    return text;
}

std::vector<MenuEntry> contextMenuEntries(const AppState& state) {
    const BufferPane& active = *state.activePane;
    std::vector<MenuEntry> bookmarks{{IDM_BOOKMARK_INSERT, "Insert", {}}, {}};
    // The id follows the bookmark's index, not its row, so the newest, shown first, still sends
    // the highest id.
    for (int n = BOOKMARK_COUNT - 1; n >= 0; --n) {
        Size length = 0;
        const Address address = active.bookmarkAt(n, &length);
        bookmarks.push_back({IDM_BOOKMARK_FIRST + n, bookmarkMenuText(address, length), {}});
    }
    bookmarks.push_back({});
    bookmarks.push_back({IDM_BOOKMARK_RESET, "Reset All", {}});

    return {
        {IDM_UNDO, "Undo", {}},
        {},
        {IDM_COPY, "Copy", {}},
        {IDM_PASTE, "Paste", {}},
        {IDM_SELECT_ALL, "Select All", {}},
        {},
        {0, "Bookmark ", std::move(bookmarks)},
        {},
        {IDM_SHOW_OFFSET, "Offsets", {}},
        {IDM_SHOW_BYTES, "Bytes", {}},
        {IDM_SHOW_CHARS, "Characters", {}},
    };
}

} // namespace tav
