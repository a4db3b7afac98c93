#pragma once
// Everything the commands need from the screen, behind one small interface:
// the Qt main window implements it, the batch mode answers it from a script
// and the tests replace it with a fake that scripts answers and records
// calls. The command logic never sees a widget.

#include "dialogs/file_chooser_purpose.h"
#include "commands/long_work.h"
#include "commands/pane_slot.h"
#include "source/types.h"

#include <optional>
#include <string>
#include <vector>
#include <vector>

namespace tav {

struct ProcessPick;

// The views beside the panes that View switches (see view_panels.h), in
// the order a start shows them again.
enum class View {
    Inspector,
    Structure,
    Map,
    SelectionPanel,
    DisassemblyPanel,
    Results,
    ScanPanel,
    DifferencesPanel
};

enum class MessageButtons { Ok, YesNo, YesNoCancel };
// Warning: a question about a risk to the user's data, which Yes takes. The
// batch mode refuses it (an error) unless its script said to go ahead.
enum class MessageIcon { Information, Question, Warning, Error };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// One message box. The caption is always "Tav". The detail text, when not
// empty, is the system's reason for a failure (shown as the box's details).
struct MessageRequest {
    std::string text;
    std::string detail;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::Information;
};

// A line of text to ask for (Go To's address), with what it takes.
struct TextRequest {
    std::string title;
    std::string prompt;
    std::string text; // what the line holds when it opens, selected
};

// A list to pick a row from, with buttons that act on the picked row.
struct ListRequest {
    std::string title;
    std::string text;
    std::vector<std::string> rows;
    std::vector<std::string> buttons;
};

// The button pressed and the row picked then; -1 for either when the list
// was closed otherwise, or had no row picked.
struct ListAnswer {
    int button = -1;
    int row = -1;
};

// What the desktop's clipboard offers: its raw bytes when some program put
// them there as application/octet-stream, and its text.
struct DesktopClipboard {
    std::optional<std::vector<Byte>> bytes;
    std::u16string text;
};

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // The input box: the edit field and the list of items under it.
    [[nodiscard]] virtual std::u16string inputEditText() const = 0;
    virtual void setInputEditText(const std::u16string& text) = 0;
    // Inserts before index; an index at or past the count appends.
    virtual void insertInputItem(int index, const std::u16string& text) = 0;
    // False when there is no item at index (nothing changes then).
    virtual bool deleteInputItem(int index) = 0;
    [[nodiscard]] virtual int inputItemCount() const = 0;
    // Empty for an index without an item.
    [[nodiscard]] virtual std::u16string inputItemText(int index) const = 0;
    // Makes index the current item: its text goes into the edit field. This
    // must not report a selection change back to the command box.
    virtual void selectInputItem(int index) = 0;
    virtual void focusInputBox() = 0;

    // A modal message box owned by the main window; the answer is the button
    // pressed (Cancel, or No for Yes/No, when the box is closed otherwise).
    virtual MessageAnswer showMessage(const MessageRequest& message) = 0;
    // The same with a check box under the text ("Don't ask again for this
    // process"); checked says whether it was ticked when the box closed.
    // The default shows the box without it: never ticked.
    virtual MessageAnswer showMessageWithCheckBox(const MessageRequest& message, const std::string& checkBox,
                                                  bool& checked) {
        static_cast<void>(checkBox);
        checked = false;
        return showMessage(message);
    }
    // A modal list (Recover Edits). The default shows nothing and answers
    // as if it was closed.
    virtual ListAnswer showList(const ListRequest& request) {
        static_cast<void>(request);
        return {};
    }

    // Whether a search that found nothing up to the end asks to go on from
    // the other end; the batch mode keeps to the end's message.
    [[nodiscard]] virtual bool asksBeforeWrapping() const { return true; }
    // Whether the desktop's palette is a dark one; the batch mode has none.
    [[nodiscard]] virtual bool desktopIsDark() const { return false; }
    // The panes are drawn in the dark scheme (or not): the window's own
    // colours follow where the desktop's would not fit them.
    virtual void showDarkColors(bool dark) { static_cast<void>(dark); }
    // Whether a save into a live process asks first and says what it wrote;
    // the batch mode writes as its script says and keeps its output.
    [[nodiscard]] virtual bool asksBeforeWritingProcesses() const { return true; }
    // A modal question for a line of text: the text on OK, none on Cancel.
    // The default (the batch mode) answers none.
    virtual std::optional<std::string> askText(const TextRequest& request) {
        static_cast<void>(request);
        return std::nullopt;
    }

    // The file chooser, opened on path and leaving the chosen path there.
    // True for OK; Cancel may still have changed path (the chooser keeps its
    // folder and typed name for the next run).
    virtual bool runFileChooser(std::string& path, FileChooserPurpose purpose) = 0;
    // The process explorer, which fills pick. True for OK.
    virtual bool runProcessExplorer(ProcessPick& pick) = 0;
    virtual void showAbout() = 0;

    // Places every control anew from the settings (viewMode, showInput) and
    // primaryPane; also redraws the titles so the primary one stands out.
    virtual void layoutMainWindow() = 0;
    // A pane's title (UTF-8: a file or process name).
    virtual void setPaneTitle(PaneSlot pane, const std::string& text) = 0;
    // The three status fields, left to right in meaning: position, size, value.
    // UTF-8 texts, plain ASCII in practice.
    // Whether the status fields are on show; where they are not (the batch
    // mode, which prints them only when asked), a refresh skips reading and
    // composing them.
    [[nodiscard]] virtual bool showsStatusTexts() const { return true; }
    virtual void setStatusTexts(const std::string& position, const std::string& size,
                                const std::string& value) = 0;
    // Where the selection lies in a process: the mapping's name and its
    // permissions ("libc.so.6 r-xp"), "unmapped"; empty for a file. Shown
    // after the position.
    virtual void setMappingText(const std::string& text) = 0;
    // A note about something that holds for a while ("Edits are not
    // journaled"), shown where it hides no status field (the window's menu
    // bar end); empty for none.
    virtual void setStatusNote(const std::string& text) { static_cast<void>(text); }
    // What typing does in the active pane: "OVR" (overwrite) or "INS" (insert).
    virtual void setTypingMode(const std::string& text) { static_cast<void>(text); }
    // Asks both panes to repaint (soon, not necessarily at once).
    virtual void repaintPanes() = 0;
    // The inspector's rows anew for the active pane's selection start.
    virtual void refreshInspector() {}
    // Reads the structure again when the active buffer, its patches or the
    // picked definition changed since it was last read.
    virtual void refreshStructure() {}
    // Shows or hides a view beside the panes, the panels all docked the one
    // way; a shown one reads what it shows at once (the inspector its rows,
    // the structure panel the active buffer's structure, the scan panel the
    // active pane's candidates). A screen without them (the batch mode)
    // ignores it.
    virtual void showView(View view, bool shown) {
        static_cast<void>(view);
        static_cast<void>(shown);
    }
    // Gives the keys to a shown panel's first field (the scan panel's value).
    virtual void focusView(View view) { static_cast<void>(view); }
    // The shown views anew, after a command: the maps follow the edits and
    // the view, the panels the selection.
    virtual void refreshViews() {}
    // The results panel (shown or hidden by showView) lists the Find All
    // matches of the pane in slot (state's matches) anew, its current row
    // marked, and the panes mark them. A screen without the panel (the batch
    // mode) ignores it.
    virtual void showMatches(PaneSlot slot) { static_cast<void>(slot); }
    // The scan panel's candidates anew for the active pane.
    virtual void refreshScanPanel() {}
    // Gives the keyboard focus to a pane window; its focus handling makes its
    // buffer the active one.
    virtual void focusPane(PaneSlot pane) = 0;
    // Ctrl+Tab: the keys go to the next (or previous) shown pane or panel,
    // round and round. A screen without panels ignores it.
    virtual void focusNextArea(bool forward) { static_cast<void>(forward); }
    // F10: the menu bar takes the keys, its first menu open.
    virtual void openMenuBar() {}

    // Runs the long part of a command (see long_work.h) and returns when it
    // has ended or been cancelled through progress. Here it runs in place;
    // the window runs it on a thread of its own, keeps repainting, shows its
    // progress and offers to cancel it.
    virtual WorkOutcome runWork(const LongWork& work, WorkProgress& progress) {
        return work.body(progress) ? WorkOutcome::Finished : WorkOutcome::Cancelled;
    }

    // Close without exitOnClose: minimise and hide the main window, its menu
    // bar and the up-down control. The show request brings them back and to
    // the front.
    virtual void hideWindows() = 0;
    virtual void showWindows() = 0;
    // Ends the main loop after the current command.
    virtual void endMainLoop() = 0;

    // The display orientation in degrees (0, 90, 180, 270); 0 where the
    // platform cannot report it.
    [[nodiscard]] virtual int displayOrientation() const = 0;
    [[nodiscard]] virtual bool canRotateDisplay() const = 0;
    virtual void setDisplayOrientation(int degrees) = 0;

    // The desktop's clipboard, shared with other programs. Copy puts the
    // bytes there as application/octet-stream and as text; a user interface
    // without a desktop (the batch mode) has an empty one.
    virtual void putOnDesktopClipboard(const std::vector<Byte>& bytes, const std::string& text) {
        static_cast<void>(bytes);
        static_cast<void>(text);
    }
    [[nodiscard]] virtual DesktopClipboard desktopClipboard() const { return {}; }
    // Puts text alone on the desktop's clipboard (Copy As).
    virtual void putTextOnDesktopClipboard(const std::string& text) { static_cast<void>(text); }
};

} // namespace tav
