/*
 * Recomputes the status row from the active pane and repaints the panes. The bytes at the
 * selection start are read, composeStatus turns them into UTF-16 texts, and these reach the
 * interface as UTF-8.
 */
#include "shell/status.h"

#include "settings/utf_text.h"
#include "shell/status_text.h"

#include <array>

namespace tav {

bool refreshStatus(AppState& state, UserInterface& ui) {
    // The offset size depends on both panes, so it is settled before the repaint that follows.
    state.settings.offsetSize = offsetSizeFor(state.upperPane.size, state.lowerPane.size);

    const BufferPane& active = *state.activePane;
    const Size selectionLength = active.selectionLength();
    std::array<Byte, 4> valueBytes{};
    // The buffer holds four bytes, so valueByteCount must not ask for more; composeStatus gets the
    // count actually read.
    const Size valueCount =
        active.read(active.selectionStart, valueByteCount(selectionLength), valueBytes.data());
    const StatusTexts texts = composeStatus(active.selectionStart, selectionLength, active.size,
                                            valueBytes.data(), valueCount, state.settings.baseNumber);
    ui.setStatusTexts(utf16ToUtf8(texts.position), utf16ToUtf8(texts.size), utf16ToUtf8(texts.value));
    ui.repaintPanes();
    return true;
}

void showStatusLegends(UserInterface& ui) {
    ui.setStatusTexts("UP", "1  2  4", "HEX  DEC  OCT  BIN");
}

} // namespace tav
