#pragma once
// A UserInterface for the command tests: answers come from scripts the test
// sets up (message answers, chooser results), and every call that shows
// something is recorded, in order, as a short text.

#include "dialogs/process_pick.h"
#include "commands/user_interface.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tav::test {

class FakeUserInterface final : public UserInterface {
public:
    // Scripts. An exhausted script answers Cancel (messages with buttons
    // other than OK, and both choosers) so a loop that should end does.
    std::deque<MessageAnswer> messageAnswers;
    // Each entry is one chooser run: a path is OK with that path, none is Cancel.
    std::deque<std::optional<std::string>> fileChooserAnswers;
    std::deque<std::optional<ProcessPick>> explorerAnswers;
    // Each entry answers one list; an exhausted script closes it.
    std::deque<ListAnswer> listAnswers;
    // Each entry answers one question for a line of text; none is Cancel,
    // and so is an exhausted script.
    std::deque<std::optional<std::string>> textAnswers;
    // Whether the check box of each message that has one is ticked; an
    // exhausted script leaves it clear.
    std::deque<bool> checkBoxAnswers;
    // What desktopIsDark answers.
    bool darkDesktop = false;

    // Records.
    std::vector<MessageRequest> messages;
    std::vector<std::string> checkBoxes;   // the check box text of each message that had one
    std::vector<bool> darkColors;          // each showDarkColors call
    std::vector<std::string> chooserPaths; // the path each file chooser run was opened on
    std::vector<FileChooserPurpose> chooserPurposes;
    std::vector<ListRequest> lists;
    std::vector<TextRequest> textRequests;
    std::vector<std::string> calls;
    std::string upperTitle = "noname";
    std::string lowerTitle = "noname";
    std::string position, size, value, mapping, statusNote;
    int refreshCount = 0; // repaint requests, one per status refresh
    // The labels of the long work run, in order; with cancelWork set, each
    // is cancelled before its body starts.
    std::vector<std::string> workLabels;
    bool cancelWork = false;
    // The progress of the long work running now, which a test may cancel
    // from inside the work (none between works).
    WorkProgress* runningProgress = nullptr;
    int inspectorRefreshCount = 0;
    int orientation = 0;
    bool rotatable = true;

    // The input box.
    std::u16string editText;
    std::vector<std::u16string> items;

    [[nodiscard]] std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const MessageRequest& message : messages) {
            texts.push_back(message.text);
        }
        return texts;
    }

    [[nodiscard]] std::u16string inputEditText() const override { return editText; }
    void setInputEditText(const std::u16string& text) override { editText = text; }
    void insertInputItem(int index, const std::u16string& text) override {
        if (index < 0 || index >= inputItemCount()) {
            items.push_back(text);
        } else {
            items.insert(items.begin() + index, text);
        }
    }
    bool deleteInputItem(int index) override {
        if (index < 0 || index >= inputItemCount()) {
            return false;
        }
        items.erase(items.begin() + index);
        return true;
    }
    [[nodiscard]] int inputItemCount() const override { return static_cast<int>(items.size()); }
    [[nodiscard]] std::u16string inputItemText(int index) const override {
        return index < 0 || index >= inputItemCount() ? std::u16string()
                                                      : items[static_cast<std::size_t>(index)];
    }
    void selectInputItem(int index) override {
        calls.push_back("select item " + std::to_string(index));
        editText = inputItemText(index);
    }
    void focusInputBox() override { calls.push_back("focus input"); }

    MessageAnswer showMessage(const MessageRequest& message) override {
        messages.push_back(message);
        calls.push_back("message " + message.text);
        if (message.buttons == MessageButtons::Ok) {
            return MessageAnswer::Ok;
        }
        if (messageAnswers.empty()) {
            return MessageAnswer::Cancel;
        }
        const MessageAnswer answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }

    MessageAnswer showMessageWithCheckBox(const MessageRequest& message, const std::string& checkBox,
                                          bool& checked) override {
        checkBoxes.push_back(checkBox);
        checked = !checkBoxAnswers.empty() && checkBoxAnswers.front();
        if (!checkBoxAnswers.empty()) {
            checkBoxAnswers.pop_front();
        }
        return showMessage(message);
    }

    [[nodiscard]] bool desktopIsDark() const override { return darkDesktop; }
    void showDarkColors(bool dark) override { darkColors.push_back(dark); }

    ListAnswer showList(const ListRequest& request) override {
        lists.push_back(request);
        calls.push_back("list " + request.title);
        if (listAnswers.empty()) {
            return {};
        }
        const ListAnswer answer = listAnswers.front();
        listAnswers.pop_front();
        return answer;
    }

    std::optional<std::string> askText(const TextRequest& request) override {
        textRequests.push_back(request);
        if (textAnswers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = textAnswers.front();
        textAnswers.pop_front();
        return answer;
    }

    bool runFileChooser(std::string& path, FileChooserPurpose purpose) override {
        calls.push_back(choosesTarget(purpose) ? "save chooser" : "open chooser");
        chooserPaths.push_back(path);
        chooserPurposes.push_back(purpose);
        return takeAnswer(fileChooserAnswers, path);
    }

    bool runProcessExplorer(ProcessPick& pick) override {
        calls.push_back("explorer");
        return takeAnswer(explorerAnswers, pick);
    }

    void showAbout() override { calls.push_back("about"); }
    void layoutMainWindow() override { calls.push_back("layout"); }
    void setPaneTitle(PaneSlot pane, const std::string& text) override {
        (pane == PaneSlot::Upper ? upperTitle : lowerTitle) = text;
    }
    void setStatusTexts(const std::string& newPosition, const std::string& newSize,
                        const std::string& newValue) override {
        position = newPosition;
        size = newSize;
        value = newValue;
    }
    void setMappingText(const std::string& text) override { mapping = text; }
    void setStatusNote(const std::string& text) override { statusNote = text; }
    void repaintPanes() override { ++refreshCount; }
    // The inspector and the structure panel are recorded; the other views are not.
    void showView(View view, bool shown) override {
        if (view == View::Inspector) {
            calls.push_back(shown ? "show inspector" : "hide inspector");
        } else if (view == View::Structure) {
            calls.push_back(shown ? "show structure" : "hide structure");
        }
    }
    void refreshStructure() override { calls.push_back("refresh structure"); }
    void refreshInspector() override { ++inspectorRefreshCount; }
    void focusPane(PaneSlot pane) override {
        calls.push_back(pane == PaneSlot::Upper ? "focus upper" : "focus lower");
    }
    WorkOutcome runWork(const LongWork& work, WorkProgress& progress) override {
        workLabels.push_back(work.label);
        if (cancelWork) {
            progress.cancel();
        }
        runningProgress = &progress;
        const WorkOutcome outcome = UserInterface::runWork(work, progress);
        runningProgress = nullptr;
        return outcome;
    }
    void hideWindows() override { calls.push_back("hide"); }
    void showWindows() override { calls.push_back("show"); }
    void endMainLoop() override { calls.push_back("end"); }
    [[nodiscard]] int displayOrientation() const override { return orientation; }
    [[nodiscard]] bool canRotateDisplay() const override { return rotatable; }
    void setDisplayOrientation(int degrees) override {
        calls.push_back("orientation " + std::to_string(degrees));
        orientation = degrees;
    }

private:
    // One chooser run from its script: true and result set for an answer,
    // false (result untouched) for a scripted or exhausted Cancel.
    template <typename Answer>
    static bool takeAnswer(std::deque<std::optional<Answer>>& script, Answer& result) {
        if (script.empty()) {
            return false;
        }
        const std::optional<Answer> answer = script.front();
        script.pop_front();
        if (!answer) {
            return false;
        }
        result = *answer;
        return true;
    }
};

} // namespace tav::test
