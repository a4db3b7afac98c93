#pragma once
// What a pane does with its input, free of any window system: typed hex
// digits and characters become one-byte patches at the selection start, the
// pointer selects bytes, the scroll bar and the wheel move the top, and the
// focus makes the pane's buffer the active one. The pane widget translates
// its toolkit's events into these calls; the application behind it is
// reached through PaneInputHost.

#include "core/buffer_pane.h"
#include "pane/caret_move.h"
#include "pane/pane_metrics.h"
#include "pane/scroll_target.h"
#include "source/types.h"

#include <cstdint>

namespace tav {

class PaneInputHost {
public:
    virtual ~PaneInputHost() = default;
    // The pane has taken the focus: its buffer becomes the one that
    // commands, the status row and the context menu act on.
    virtual void activate(BufferPane& pane) = 0;
    // A press asks for the focus. The window system answers, when the focus
    // really moves, with a focus-in event that reaches focusPane (a pane that
    // already has it gets no event and stays as it is).
    virtual void takeFocus(BufferPane& pane) = 0;
    // After every change of the buffer or its selection: rewrites the status
    // row for the active buffer and repaints both panes.
    virtual void refreshStatus() = 0;
    // A key the pane's buffer refuses (Delete or BackSpace where the buffer
    // cannot shrink): text says what failed, why the reason.
    virtual void refuse(const std::string& text, const std::string& why) {
        static_cast<void>(text);
        static_cast<void>(why);
    }
};

// Focus-in, however it came (pointer or keyboard): activates the pane,
// without a status refresh.
void focusPane(BufferPane& pane, PaneInputHost& host);

// What became of a typed character.
enum class TypeOutcome : std::uint8_t {
    Written,  // a patch was added (and refreshStatus called)
    PassedOn, // not a hex digit in hex entry: the widget may pass the key on
    Refused,  // a character beyond one byte: the widget beeps
};

// A typed character (a Unicode code point; the space key is 0x20). A
// control character (below U+0020, U+007F..U+009F: what Escape, Return,
// BackSpace and Delete send) is never written: it is PassedOn and changes
// nothing. In character entry a printable character up to U+00FF replaces
// the byte at the selection's start with its byte (its UTF-8 byte up to
// U+007E, its Latin-1 byte above) and the selection moves to the next byte.
// A character beyond has no byte of its own (its low 8 bits are another
// character): it is Refused and changes nothing. In hex entry a hex digit
// replaces the high or the low half of that byte as it is shown now (0 past
// the data), a patch per digit, the low digit's joined to the high one's
// undo step so that one Undo takes the whole byte back; after the low half
// the selection moves to the next byte. Any other character in hex entry is
// PassedOn and changes nothing.
// In insert mode (BufferPane::inserts) a character inserts its byte before
// the caret and the caret stays after it; a high hex digit inserts a byte
// of that half (the low half 0) and the low digit completes it, in the
// insert's undo step.
[[nodiscard]] TypeOutcome typeCharacter(BufferPane& pane, char32_t character, PaneInputHost& host);

// Escape after the high digit of a byte: the digit is taken back and the
// next digit starts the byte afresh. False (nothing done) when no byte is
// half typed.
bool cancelHalfTypedByte(BufferPane& pane, PaneInputHost& host);

// What a delete of the selected bytes did.
enum class DeleteOutcome : std::uint8_t {
    Deleted,
    Nothing, // no selected byte lies within the data
    Refused, // the buffer cannot shrink, or lacks the memory: see lastError()
};
// Deletes the selected bytes that lie within the data; the byte after them
// takes the caret, and a half-typed byte is given up.
[[nodiscard]] DeleteOutcome deleteSelectedBytes(BufferPane& pane);

// Delete: the selected bytes (at least the byte at the caret) are deleted,
// in either mode; a buffer that cannot shrink refuses through the host.
// False when nothing was deleted.
bool deleteAtCaret(BufferPane& pane, PaneInputHost& host);
// BackSpace: in insert mode the byte before the caret is deleted and the
// caret stays on the byte it was on; in overwrite mode, at the data's first
// byte and before a half-typed byte it does nothing (false).
bool deleteBeforeCaret(BufferPane& pane, PaneInputHost& host);

enum class PointerButton : std::uint8_t { Left, Other };

// The pointer handlers return true when they changed the selection (and so
// called refreshStatus). dragging is the one flag both panes share: true from
// a left press that starts a selection until the next left release.
//
// Press: ignored for any button but the left (the widget opens its context
// menu for the right button; focus and selection stay) and while dragging.
// Otherwise asks for the focus, moves the selection's start to the byte under
// the point (its end stays), starts hex entry left of the character column
// and character entry at or right of it, and starts dragging. The widget
// keeps receiving the pointer until the release (its pointer grab).
// With extend (Shift held) the selection instead runs from its anchor to the
// byte under the point, and the move and the release that follow keep it
// anchored there.
bool pressPointer(BufferPane& pane, const PaneGeometry& geometry, PointerButton button, int x, int y,
                  bool& dragging, PaneInputHost& host, bool extend = false);
// Move: while dragging, the end follows the pointer and the start follows it
// down when the pointer goes before it.
bool movePointer(BufferPane& pane, const PaneGeometry& geometry, int x, int y, bool dragging,
                 PaneInputHost& host);
// Release of the left button: the end becomes the byte under the point, even
// before the start (a release without a move can leave the selection
// reversed), and dragging stops. Other buttons do nothing.
bool releasePointer(BufferPane& pane, const PaneGeometry& geometry, PointerButton button, int x, int y,
                    bool& dragging, PaneInputHost& host);

// The same three for a hit found by the caller (the rows of aligned panes):
// hit is the byte under the point, inHex whether it lies left of the
// character column.
bool pressPointerOn(BufferPane& pane, Address hit, bool inHex, PointerButton button, bool& dragging,
                    PaneInputHost& host, bool extend = false);
bool movePointerOn(BufferPane& pane, Address hit, bool dragging, PaneInputHost& host);
bool releasePointerOn(BufferPane& pane, Address hit, PointerButton button, bool& dragging,
                      PaneInputHost& host);

// A cursor key: the moving end of the selection goes where caretTarget says
// (never past the data's ends). Without extend the selection collapses to
// that one byte; with extend (Shift held) it runs from the anchor to it. The
// top follows so the moving end stays in view, a half-typed byte is given
// up (the next hex digit is a high one again) and no byte is written.
void moveCaret(BufferPane& pane, CaretMove move, bool extend, Size bytesPerRow, Size rowsInView,
               PaneInputHost& host);

// Tab: typing goes to the other column, the hex or the character one. With
// only one of the two columns shown it stays where it is (false).
bool switchTypingColumn(BufferPane& pane, const PaneLayout& layout, PaneInputHost& host);

// A scroll-bar action: moves the top to scrollTarget's answer through setTop
// (which moves the scroll box) and returns the new top. A page is pageRows
// rows. The caller repaints this pane only; the selection and the status row stay.
Address scrollPane(BufferPane& pane, ScrollCode code, std::uint64_t trackPosition, Size bytesPerRow,
                   Size pageRows = ROWS_PER_PAGE);
// The wheel: lines rows down (negative: up), through setTop like scrollPane.
Address scrollPaneByLines(BufferPane& pane, std::int64_t lines, Size bytesPerRow);

} // namespace tav
