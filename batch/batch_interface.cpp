/*
 * Answers what the editor's commands ask of a user interface from stored state instead of from a
 * person. An answer is put in place beforehand and the first chooser or warning that asks uses it
 * up, so a second request meets the refusing default. Messages go to one of two streams, and an
 * error also raises a flag that stays up until it is cleared.
 */
#include "batch/batch_interface.h"

#include "source/terminal_text.h"

namespace tav {

// An index outside the list, the count itself included, appends instead of failing.
void BatchUserInterface::insertInputItem(int index, const std::u16string& text) {
    if (index < 0 || index >= inputItemCount()) {
        items_.push_back(text);
    } else {
        items_.insert(items_.begin() + index, text);
    }
    // Nothing shows the history here, and every command item searches it:
    // the oldest entries beyond the cap go.
    if (items_.size() > LONGEST_INPUT_LIST) {
        // Cuts from the back: with 24 entries, an insert at index 8 makes 25 and the former last
        // one goes.
        items_.resize(LONGEST_INPUT_LIST);
    }
}

bool BatchUserInterface::deleteInputItem(int index) {
    if (index < 0 || index >= inputItemCount()) {
        return false;
    }
    items_.erase(items_.begin() + index);
    return true;
}

std::u16string BatchUserInterface::inputItemText(int index) const {
    if (index < 0 || index >= inputItemCount()) {
        return {};
    }
    return items_[static_cast<std::size_t>(index)];
}

void BatchUserInterface::selectInputItem(int index) {
    // An index outside the list yields an empty text, so the edit text is then cleared, not kept.
    editText_ = inputItemText(index);
}

void BatchUserInterface::reportError(const MessageRequest& message) {
    err_ << "tav: " << context_ << message.text;
    if (!message.detail.empty()) {
        // The detail may name a file the script gave.
        err_ << " (" << escapedForTerminal(message.detail) << ")";
    }
    err_ << '\n';
    errorShown_ = true;
}

MessageAnswer BatchUserInterface::showMessage(const MessageRequest& message) {
    // Decided before the buttons are looked at: a warning returns Yes or No whatever buttons it
    // carries.
    if (message.icon == MessageIcon::Warning) {
        if (warningAccepted_) {
            warningAccepted_ = false;
            return MessageAnswer::Yes;
        }
        reportError(message);
        return MessageAnswer::No;
    }
    if (message.icon == MessageIcon::Error) {
        reportError(message);
    } else if (message.icon == MessageIcon::Information) {
        out_ << message.text << '\n';
    }
    // Errors get here too, after being reported, so a Yes/No error still returns Yes; callers
    // learn of the failure from errorShown().
    switch (message.buttons) {
    case MessageButtons::YesNo:
        return MessageAnswer::Yes;
    case MessageButtons::YesNoCancel:
        return MessageAnswer::No;
    case MessageButtons::Ok:
        break;
    }
    return MessageAnswer::Ok;
}

bool BatchUserInterface::runFileChooser(std::string& path, FileChooserPurpose) {
    if (!fileAnswer_) {
        return false;
    }
    path = *fileAnswer_;
    fileAnswer_.reset();
    return true;
}

bool BatchUserInterface::runProcessExplorer(ProcessPick& pick) {
    if (!processAnswer_) {
        return false;
    }
    pick = *processAnswer_;
    processAnswer_.reset();
    return true;
}

void BatchUserInterface::setStatusTexts(const std::string& position, const std::string& size,
                                        const std::string& value) {
    position_ = position;
    size_ = size;
    value_ = value;
}

} // namespace tav
