#pragma once
// Named, coloured bookmarks of the panes' files, beside the eight numbered
// ones: as many as the user likes, each with a name and a colour, listed in
// the context menu and ticked on the map. They are kept per file in the
// state folder (see analysis/bookmark_store.h) and come back when the file
// is opened again; a process or a new buffer has none kept.

#include "analysis/bookmark_store.h"
#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <string>
#include <vector>

namespace tav {

// Reads the bookmarks kept for the file pane now shows (none for anything
// else); after each open.
void loadNamedBookmarks(AppState& state, const BufferPane& pane);

// A bookmark of the active pane's selection named name, in the next colour
// of the round; kept at once. False for an empty name.
bool addNamedBookmark(AppState& state, UserInterface& ui, const std::string& name);
// Replaces bookmark index of pane (its name, colour, place) and keeps the list.
bool changeNamedBookmark(AppState& state, const BufferPane& pane, std::size_t index,
                         const NamedBookmark& changed);
bool removeNamedBookmark(AppState& state, const BufferPane& pane, std::size_t index);
// Brings bookmark index of the active pane to the top of the view, as the
// numbered ones do; the selection stays.
int jumpToNamedBookmark(AppState& state, UserInterface& ui, std::size_t index);

// "Boot header  00000000:1000 [16]": the name, then the place as the
// numbered bookmarks show it.
[[nodiscard]] std::string namedBookmarkMenuText(const NamedBookmark& bookmark);

} // namespace tav
