#pragma once
// The process explorer's window: three columns whose headers follow the
// level listed, and the path display (disabled) under the list. The
// ProcessExplorer decides everything and writes the caller's ProcessPick as
// the rows are tapped; this shows it and passes the taps on. While a name
// filter is typed, the path display shows it after the path ("bash/*lib*").

#include "dialogs/process_explorer.h"
#include "dialogs/qt/explorer_dialog.h"

namespace tav {

class ToolHelp;

class ProcessExplorerDialog : public ExplorerDialog {
    Q_OBJECT
public:
    // toolHelp and pick must outlive the dialog; the dialog opens at the
    // process list.
    ProcessExplorerDialog(ToolHelp& toolHelp, ProcessPick& pick, const Settings& settings,
                          const ChooserPictures& pictures, QWidget* parent = nullptr);

    [[nodiscard]] const ProcessExplorer& explorer() const { return explorer_; }

protected:
    void fill() override;
    void activateRow(int row) override;
    void placeColumns(int width) override;
    // OK only once a row is picked (the path box has text): at the process
    // list before any pick there is nothing to open.
    void enterPressed() override;
    // Letters and digits typed in the list filter it by name; Backspace
    // takes the last one back.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLevel();
    void showPathText();

    ProcessExplorer explorer_;
};

} // namespace tav
