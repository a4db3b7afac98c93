#pragma once
// The UserInterface of the batch mode: no display, questions answered the
// safe way, messages written out, and the choosers answered once from the
// script's argument. "Are you sure you want to do it?" (a Yes/No question)
// gets Yes; "Do you want to save changes?" (Yes/No/Cancel) gets No, so a
// script saves only where it says save. A warning (a file changed on disk)
// gets No and counts as an error unless the script accepted it. Information goes to the output and
// the script goes on; an error goes to the error stream with the system's
// reason and marks the run failed.

#include "dialogs/process_pick.h"
#include "batch/progress_line.h"
#include "commands/user_interface.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tav {

class BatchUserInterface final : public UserInterface {
public:
    // The input list keeps the command items, the empty item and this many
    // entries past them (the newest inputs); the editor's list has no cap,
    // but a script of a million commands would search a million entries.
    static constexpr std::size_t LONGEST_INPUT_LIST = 8 + 16;

    BatchUserInterface(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // The next file chooser answers OK once with path, whatever it was
    // opened on; later ones are cancelled, so a failed open or save ends
    // instead of asking again.
    void answerFileChooser(std::string path) { fileAnswer_ = std::move(path); }
    // The same for the process explorer.
    void answerProcessExplorer(const ProcessPick& pick) { processAnswer_ = pick; }
    // A warning question gets Yes once (save --force) instead of ending
    // the run as an error.
    void acceptWarning() { warningAccepted_ = true; }
    void clearAnswers() {
        fileAnswer_.reset();
        processAnswer_.reset();
        warningAccepted_ = false;
    }

    // Where long work shows its progress line (nowhere by default).
    void showProgressOn(const ProgressLineTarget& target) { progressLine_ = target; }

    // Put before every error message, such as "line 3: ".
    void setMessageContext(std::string context) { context_ = std::move(context); }
    [[nodiscard]] bool errorShown() const { return errorShown_; }
    void clearError() { errorShown_ = false; }
    [[nodiscard]] const std::string& positionText() const { return position_; }
    [[nodiscard]] const std::string& mappingText() const { return mapping_; }
    [[nodiscard]] const std::string& sizeText() const { return size_; }
    [[nodiscard]] const std::string& valueText() const { return value_; }

    [[nodiscard]] std::u16string inputEditText() const override { return editText_; }
    void setInputEditText(const std::u16string& text) override { editText_ = text; }
    void insertInputItem(int index, const std::u16string& text) override;
    bool deleteInputItem(int index) override;
    [[nodiscard]] int inputItemCount() const override { return static_cast<int>(items_.size()); }
    [[nodiscard]] std::u16string inputItemText(int index) const override;
    void selectInputItem(int index) override;
    void focusInputBox() override {}

    MessageAnswer showMessage(const MessageRequest& message) override;
    bool runFileChooser(std::string& path, FileChooserPurpose purpose) override;
    bool runProcessExplorer(ProcessPick& pick) override;
    void showAbout() override {}

    void layoutMainWindow() override {}
    void setPaneTitle(PaneSlot, const std::string&) override {}
    // The status command writes the texts when it prints them.
    [[nodiscard]] bool showsStatusTexts() const override { return false; }
    void setStatusTexts(const std::string& position, const std::string& size,
                        const std::string& value) override;
    void setMappingText(const std::string& text) override { mapping_ = text; }
    void repaintPanes() override {}
    void focusPane(PaneSlot) override {}
    WorkOutcome runWork(const LongWork& work, WorkProgress& progress) override {
        return runShowingProgressLine(work, progress, progressLine_);
    }
    void hideWindows() override {}
    void showWindows() override {}
    void endMainLoop() override {}
    // A script says where to search; it keeps the end's message.
    [[nodiscard]] bool asksBeforeWrapping() const override { return false; }
    [[nodiscard]] bool asksBeforeWritingProcesses() const override { return false; }
    [[nodiscard]] int displayOrientation() const override { return 0; }
    [[nodiscard]] bool canRotateDisplay() const override { return false; }
    void setDisplayOrientation(int) override {}

private:
    // Writes the message to the error stream and marks the run failed.
    void reportError(const MessageRequest& message);

    std::ostream& out_;
    std::ostream& err_;
    std::u16string editText_;
    std::vector<std::u16string> items_;
    std::optional<std::string> fileAnswer_;
    std::optional<ProcessPick> processAnswer_;
    std::string context_;
    ProgressLineTarget progressLine_;
    bool errorShown_ = false;
    bool warningAccepted_ = false;
    std::string position_;
    std::string mapping_;
    std::string size_;
    std::string value_;
};

} // namespace tav
