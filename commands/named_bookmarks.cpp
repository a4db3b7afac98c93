/*
 * Edits the panes' lists of named bookmarks in memory and hands the whole list to the store after
 * each successful change. A list is stored under the file's resolved path together with its
 * identity; a pane without an identity has its bookmarks in memory only. loadNamedBookmarks() must
 * run once a pane has taken another file and before its list is changed, or the former file's
 * bookmarks would be saved under the new one.
 */
#include "commands/named_bookmarks.h"

#include "commands/context_menu.h"
#include "commands/status.h"

#include <filesystem>
#include <system_error>

namespace tav {

namespace {

// The path the store knows the pane's file by: its whole path, links
// resolved where they can be.
std::string storedPath(const BufferPane& pane) {
    std::error_code error;
    const std::filesystem::path path = pane.displayName(true);
    // canonical() fails for a path that does not exist, for one; the absolute path with its dots
    // folded then serves as the key.
    auto canonical = std::filesystem::canonical(path, error);
    if (error) {
        canonical = std::filesystem::absolute(path, error).lexically_normal();
    }
    return canonical.string();
}

BookmarkStore storeOf(const AppState& state) {
    return BookmarkStore(state.bookmarkFolder);
}

// Keeps pane's list; a failure costs only the memory of them at the next
// open, the bookmarks stay for this run.
void keep(const AppState& state, const BufferPane& pane) {
    const auto identity = pane.fileIdentity();
    if (!identity) {
        return;
    }
    static_cast<void>(storeOf(state).save(storedPath(pane), *identity, state.namedBookmarks(pane)));
}

} // namespace

void loadNamedBookmarks(AppState& state, const BufferPane& pane) {
    auto& bookmarks = state.namedBookmarks(pane);
    bookmarks.clear();
    if (const auto identity = pane.fileIdentity()) {
        bookmarks = storeOf(state).load(storedPath(pane), *identity);
    }
}

bool addNamedBookmark(AppState& state, UserInterface& ui, const std::string& name) {
    if (name.empty()) {
        return false;
    }
    const BufferPane& pane = *state.activePane;
    auto& bookmarks = state.namedBookmarks(pane);
    NamedBookmark bookmark;
    bookmark.address = pane.view().selection.start();
    bookmark.length = pane.view().selection.length();
    bookmark.name = name;
    // The size is taken before the push, so the first bookmark gets colour 0, the second colour 1,
    // and the round starts again after the last colour.
    bookmark.colour = BOOKMARK_COLOURS[bookmarks.size() % std::size(BOOKMARK_COLOURS)];
    bookmarks.push_back(std::move(bookmark));
    keep(state, pane);
    refreshStatus(state, ui);
    return true;
}

bool changeNamedBookmark(AppState& state, const BufferPane& pane, std::size_t index,
                         const NamedBookmark& changed) {
    auto& bookmarks = state.namedBookmarks(pane);
    // An index past the end or an empty name leaves both the list and the store as they were.
    if (index >= bookmarks.size() || changed.name.empty()) {
        return false;
    }
    bookmarks[index] = changed;
    keep(state, pane);
    return true;
}

bool removeNamedBookmark(AppState& state, const BufferPane& pane, std::size_t index) {
    auto& bookmarks = state.namedBookmarks(pane);
    if (index >= bookmarks.size()) {
        return false;
    }
    bookmarks.erase(bookmarks.begin() + static_cast<std::ptrdiff_t>(index));
    keep(state, pane);
    return true;
}

int jumpToNamedBookmark(AppState& state, UserInterface& ui, std::size_t index) {
    BufferPane& pane = *state.activePane;
    const auto& bookmarks = state.namedBookmarks(pane);
    // An index past the end moves nothing, yet the status is still refreshed.
    if (index < bookmarks.size()) {
        pane.setTop(bookmarks[index].address);
    }
    return refreshStatus(state, ui);
}

std::string namedBookmarkMenuText(const NamedBookmark& bookmark) {
    return bookmark.name + "  " + bookmarkMenuText(bookmark.address, bookmark.length);
}

} // namespace tav
