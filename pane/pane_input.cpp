#include "pane/pane_input.h"

#include "pane/pane_rows.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tav {

namespace {

// The value of a hex digit, or -1 for any other character.
[[nodiscard]] int hexDigitValue(char32_t character) {
    if (character >= U'0' && character <= U'9') {
        return static_cast<int>(character - U'0');
    }
    if (character >= U'a' && character <= U'f') {
        return static_cast<int>(character - U'a') + 10;
    }
    if (character >= U'A' && character <= U'F') {
        return static_cast<int>(character - U'A') + 10;
    }
    return -1;
}

// The byte character entry writes for character: the character's UTF-8
// byte when it has one (U+0000..U+007F), its Latin-1 byte up to U+00FF. A
// character beyond has no byte of its own (its low 8 bits would write some
// other character: U+20AC, the euro sign, would become 0xAC, "¬"), so it
// writes none.
[[nodiscard]] std::optional<Byte> enteredByte(char32_t character) {
    if (character > 0xFF) {
        return std::nullopt;
    }
    return static_cast<Byte>(character);
}

// Control characters (C0, DEL and C1) are keys, never text: Escape,
// Return, BackSpace and Delete arrive with one of them as their text.
[[nodiscard]] bool isControlCharacter(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// The high digit of the byte at address was typed and is the newest patch:
// a one-byte patch there, made while the pane waits for the low digit, and
// nothing has changed the buffer since (an undo, a paste by the menu).
[[nodiscard]] bool highDigitIsNewest(const BufferPane& pane, Address address) {
    if (pane.view().editState != EditState::LowNibble || pane.changeCount() != pane.view().highDigitChange) {
        return false;
    }
    const auto newest = pane.newestEdit();
    return newest && (newest->kind == EditKind::Write || newest->kind == EditKind::Insert) &&
           newest->address == address && newest->length == 1;
}

// Typing in insert mode (see typeCharacter): byte inserted at address, or
// the high digit's inserted byte completed in place, so that the byte is one
// insert, one undo step and one journal record. Like an overwrite that
// cannot get its memory, an insert that cannot is not reported.
void insertTyped(BufferPane& pane, Address address, Byte byte, bool completesHighDigit) {
    if (!completesHighDigit) {
        pane.insertBytes(address, 1, &byte);
    } else if (!pane.rewriteNewestByte(address, byte)) {
        pane.addPatch(address, 1, &byte, true);
    }
}

[[nodiscard]] bool isHexEntry(EditState state) {
    return state == EditState::HighNibble || state == EditState::LowNibble;
}

// The anchor and the moving end of the selection as it is now: the stored
// ones while the selection still runs between them, else its start and end.
void settleSelectionEnds(BufferPane& pane) {
    const Address low = std::min(pane.view().selectionAnchor, pane.view().selectionMovingEnd);
    const Address high = std::max(pane.view().selectionAnchor, pane.view().selectionMovingEnd);
    if (low != pane.view().selection.start() || high != pane.view().selection.end()) {
        pane.view().selectionAnchor = pane.view().selection.start();
        pane.view().selectionMovingEnd = pane.view().selection.end();
    }
}

// The selection from the anchor to end, whichever way round.
void selectFromAnchor(BufferPane& pane, Address end) {
    pane.view().selectionMovingEnd = end;
    pane.view().selection = Selection::between(std::min(pane.view().selectionAnchor, end),
                                               std::max(pane.view().selectionAnchor, end));
}

} // namespace

void focusPane(BufferPane& pane, PaneInputHost& host) {
    host.activate(pane);
}

TypeOutcome typeCharacter(BufferPane& pane, char32_t character, PaneInputHost& host) {
    const Address address = pane.view().selection.start();
    if (isControlCharacter(character)) {
        return TypeOutcome::PassedOn;
    }
    if (!isHexEntry(pane.view().editState)) {
        const std::optional<Byte> byte = enteredByte(character);
        if (!byte) {
            return TypeOutcome::Refused;
        }
        if (pane.inserts()) {
            insertTyped(pane, address, *byte, false);
            pane.view().setSelection(address + 1, 1);
            host.refreshStatus();
            return TypeOutcome::Written;
        }
        // A patch that cannot be stored (out of memory) is not reported; the
        // selection moves on all the same, as it does after a stored one.
        pane.addPatch(address, 1, &*byte);
        pane.view().setSelection(address + 1, 1);
        host.refreshStatus();
        return TypeOutcome::Written;
    }

    const int digit = hexDigitValue(character);
    if (digit < 0) {
        return TypeOutcome::PassedOn;
    }
    if (pane.inserts()) {
        // The high digit inserts its byte and the caret stays on it for the
        // low digit, which completes it.
        if (pane.view().editState == EditState::LowNibble && highDigitIsNewest(pane, address)) {
            Byte high = 0;
            static_cast<void>(pane.read(address, 1, &high));
            pane.view().editState = EditState::HighNibble;
            insertTyped(pane, address, static_cast<Byte>((high & 0xF0) | digit), true);
            pane.view().setSelection(address + 1, 1);
        } else {
            pane.view().editState = EditState::LowNibble;
            insertTyped(pane, address, static_cast<Byte>(digit << 4), false);
            pane.view().highDigitChange = pane.changeCount();
            pane.view().setSelection(address, 1);
        }
        host.refreshStatus();
        return TypeOutcome::Written;
    }
    // The byte as shown now, patches included; 0 where there is no data.
    Byte byte = 0;
    static_cast<void>(pane.read(address, 1, &byte));
    if (pane.view().editState == EditState::HighNibble) {
        byte = static_cast<Byte>((digit << 4) | (byte & 0x0F));
        pane.view().editState = EditState::LowNibble;
        pane.addPatch(address, 1, &byte);
        pane.view().highDigitChange = pane.changeCount();
    } else {
        // The low digit completes the high one's patch: the byte is one
        // patch, one undo step and one journal record.
        const bool completesHighDigit = highDigitIsNewest(pane, address);
        byte = static_cast<Byte>((byte & 0xF0) | digit);
        pane.view().editState = EditState::HighNibble;
        // Should the buffer not rewrite it in place, the low digit's patch
        // joins the high one's: still one undo step.
        if (!completesHighDigit || !pane.rewriteNewestByte(address, byte)) {
            pane.addPatch(address, 1, &byte, completesHighDigit);
        }
        pane.view().setSelection(address + 1, 1);
    }
    host.refreshStatus();
    return TypeOutcome::Written;
}

bool cancelHalfTypedByte(BufferPane& pane, PaneInputHost& host) {
    if (pane.view().editState != EditState::LowNibble) {
        return false;
    }
    if (highDigitIsNewest(pane, pane.view().selection.start())) {
        pane.undo();
    }
    pane.view().editState = EditState::HighNibble;
    host.refreshStatus();
    return true;
}

DeleteOutcome deleteSelectedBytes(BufferPane& pane) {
    const Address dataEnd = pane.baseAddress + pane.size;
    const Address start = std::max(pane.view().selection.start(), pane.baseAddress);
    if (pane.view().selection.length() == 0 || start >= dataEnd || pane.view().selection.end() < start) {
        return pane.whyLayoutIsFixed().empty() ? DeleteOutcome::Nothing : DeleteOutcome::Refused;
    }
    const Address last = std::min(pane.view().selection.end(), dataEnd - 1);
    if (!pane.deleteBytes(start, last - start + 1)) {
        return DeleteOutcome::Refused;
    }
    if (pane.view().editState == EditState::LowNibble) {
        pane.view().editState = EditState::HighNibble;
    }
    return DeleteOutcome::Deleted;
}

bool deleteAtCaret(BufferPane& pane, PaneInputHost& host) {
    const DeleteOutcome outcome = deleteSelectedBytes(pane);
    if (outcome == DeleteOutcome::Refused) {
        const std::string why = pane.whyLayoutIsFixed();
        host.refuse("Cannot delete the bytes!", why.empty() ? pane.lastError() : why);
        return false;
    }
    host.refreshStatus();
    return outcome == DeleteOutcome::Deleted;
}

bool deleteBeforeCaret(BufferPane& pane, PaneInputHost& host) {
    const Address caret = pane.view().selection.start();
    if (!pane.inserts() || pane.view().editState == EditState::LowNibble || caret <= pane.baseAddress ||
        caret - pane.baseAddress > pane.size) {
        return false;
    }
    if (!pane.deleteBytes(caret - 1, 1)) {
        host.refuse("Cannot delete the bytes!", pane.lastError());
        return false;
    }
    pane.view().setSelection(caret - 1, 1);
    host.refreshStatus();
    return true;
}

bool pressPointer(BufferPane& pane, const PaneGeometry& geometry, PointerButton button, int x, int y,
                  bool& dragging, PaneInputHost& host, bool extend) {
    if (button != PointerButton::Left || dragging) {
        return false;
    }
    return pressPointerOn(pane, hitTestRows(geometry, pane, pane.view().topAddress, x, y),
                          columnAt(geometry, x) == ByteColumn::Hex, button, dragging, host, extend);
}

bool pressPointerOn(BufferPane& pane, Address hit, bool inHex, PointerButton button, bool& dragging,
                    PaneInputHost& host, bool extend) {
    if (button != PointerButton::Left || dragging) {
        return false;
    }
    host.takeFocus(pane);
    if (extend) {
        settleSelectionEnds(pane);
        selectFromAnchor(pane, hit);
    } else {
        pane.view().selection = Selection::between(hit, pane.view().selection.end());
    }
    pane.view().pointerExtends = extend;
    pane.view().editState = inHex ? EditState::HighNibble : EditState::Character;
    dragging = true;
    host.refreshStatus();
    return true;
}

bool movePointer(BufferPane& pane, const PaneGeometry& geometry, int x, int y, bool dragging,
                 PaneInputHost& host) {
    if (!dragging) {
        return false;
    }
    return movePointerOn(pane, hitTestRows(geometry, pane, pane.view().topAddress, x, y), dragging, host);
}

bool movePointerOn(BufferPane& pane, Address hit, bool dragging, PaneInputHost& host) {
    if (!dragging) {
        return false;
    }
    if (pane.view().pointerExtends) {
        selectFromAnchor(pane, hit);
    } else {
        pane.view().selection = Selection::between(std::min(pane.view().selection.start(), hit), hit);
    }
    host.refreshStatus();
    return true;
}

bool releasePointer(BufferPane& pane, const PaneGeometry& geometry, PointerButton button, int x, int y,
                    bool& dragging, PaneInputHost& host) {
    if (button != PointerButton::Left) {
        return false;
    }
    return releasePointerOn(pane, hitTestRows(geometry, pane, pane.view().topAddress, x, y), button, dragging,
                            host);
}

bool releasePointerOn(BufferPane& pane, Address hit, PointerButton button, bool& dragging,
                      PaneInputHost& host) {
    if (button != PointerButton::Left) {
        return false;
    }
    if (pane.view().pointerExtends) {
        selectFromAnchor(pane, hit);
    } else {
        pane.view().selection = Selection::between(pane.view().selection.start(), hit);
    }
    pane.view().pointerExtends = false;
    dragging = false;
    host.refreshStatus();
    return true;
}

void moveCaret(BufferPane& pane, CaretMove move, bool extend, Size bytesPerRow, Size rowsInView,
               PaneInputHost& host) {
    settleSelectionEnds(pane);
    const CaretView view{pane.view().topAddress, std::max<Size>(bytesPerRow, 1),
                         std::max<Size>(rowsInView, 1)};
    const Address from = pane.view().selectionMovingEnd;
    const Address to = caretTargetInRows(pane, move, from, view);
    if (!extend) {
        pane.view().selectionAnchor = to;
    }
    selectFromAnchor(pane, to);
    if (pane.view().editState == EditState::LowNibble) {
        pane.view().editState = EditState::HighNibble;
    }
    pane.setTop(topFollowingInRows(pane, move, from, to, view));
    host.refreshStatus();
}

bool switchTypingColumn(BufferPane& pane, const PaneLayout& layout, PaneInputHost& host) {
    if (!layout.showBytes || !layout.showChars) {
        return false;
    }
    pane.view().editState = isHexEntry(pane.view().editState) ? EditState::Character : EditState::HighNibble;
    host.refreshStatus();
    return true;
}

Address scrollPane(BufferPane& pane, ScrollCode code, std::uint64_t trackPosition, Size bytesPerRow,
                   Size pageRows) {
    return pane.setTop(scrollRowsTarget(pane, code, trackPosition, bytesPerRow, pageRows));
}

Address scrollPaneByLines(BufferPane& pane, std::int64_t lines, Size bytesPerRow) {
    return pane.setTop(rowsAway(pane, pane.view().topAddress, lines, bytesPerRow));
}

} // namespace tav
