/*
 * Builds the context menu's entries anew from the active pane, so the bookmark rows show its
 * bookmarks as they are at the call.
 */
#include "commands/context_menu.h"

#include <cstdio>

namespace tav {

std::string bookmarkMenuText(Address address, Size length) {
    char text[80];
    // The address is split into its upper part and its low 16 bits, in hex, with the length in
    // decimal: 0x1234567 with length 16 gives "0123:4567 [16]".
    std::snprintf(text, sizeof text, "%04llX:%04llX [%llu]", static_cast<unsigned long long>(address >> 16),
                  static_cast<unsigned long long>(address & 0xFFFF), static_cast<unsigned long long>(length));
    return text;
}

std::vector<MenuEntry> contextMenuEntries(const AppState& state) {
    const BufferPane& active = *state.activePane;
    std::vector<MenuEntry> bookmarks{{Command::InsertBookmark, "&Insert"}, {}};
    // Counts down so that the newest bookmark, n = 7, stands first. Each slot gets a row, and its
    // command carries the same n as its text.
    for (int n = BOOKMARK_COUNT - 1; n >= 0; --n) {
        Size length = 0;
        const Address address = active.view().bookmarkAt(n, &length);
        bookmarks.emplace_back(bookmarkJump(n), bookmarkMenuText(address, length));
    }
    bookmarks.push_back({});
    bookmarks.emplace_back(Command::ResetBookmarks, "&Reset All");

    // "&" before each item's mnemonic letter; the bookmarks' rows are
    // addresses, picked with the arrow keys.
    return {
        {Command::Undo, "&Undo"},
        {},
        {Command::Copy, "&Copy"},
        {Command::Paste, "&Paste"},
        {Command::SelectAll, "Select &All"},
        {},
        {"Boo&kmark ", std::move(bookmarks)},
        {},
        {Command::ShowOffsets, "&Offsets"},
        {Command::ShowBytes, "B&ytes"},
        {Command::ShowCharacters, "C&haracters"},
    };
}

} // namespace tav
