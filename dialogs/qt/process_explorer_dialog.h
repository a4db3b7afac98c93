#pragma once
// The process explorer's window: three columns whose headers follow the
// level listed, and the path display (disabled) under the list. The
// ProcessExplorer decides everything and writes the caller's ProcessPick as
// the rows are tapped; this shows it and passes the taps on.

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

private:
    void showLevel();
    void showPathText();

    ProcessExplorer explorer_;
};

} // namespace tav
