#pragma once
// The process explorer's window: three columns whose headers follow the
// level listed, and the path display (disabled) under the list. The
// ProcessExplorer decides everything and writes the caller's ProcessPick as
// the rows are tapped; this shows it and passes the taps on. While a name
// filter is typed, the path display shows it after the path ("bash/*lib*").
//
// A slow listing (a heap walk of a big process) runs beside the dialog's
// events: the dialog repaints meanwhile, taps and typing wait for it, and
// Escape cancels it, leaving the list as it was.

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
    // True while a listing runs (tests wait on it).
    [[nodiscard]] bool listing() const { return listing_ != nullptr; }
    [[nodiscard]] QPushButton* refreshButton() const { return refreshButton_; }

public slots:
    // OK for a process that still runs. One that has ended is said in a
    // message ("ended" box), and the list goes back to the processes, read anew.
    void accept() override;

protected:
    void fill() override;
    void activateRow(int row) override;
    void placeColumns(int width) override;
    // The highlighted row is tapped: a level is entered, a module, thread or
    // block is picked and ends with OK. With no row highlighted, OK only once
    // a row is picked (the path box has text): at the process list before
    // any pick there is nothing to open.
    void enterPressed() override;
    // Letters and digits typed in the list filter it by name; Backspace
    // takes the last one back. While a listing runs, Escape anywhere cancels it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLevel();
    void showPathText();
    bool runListing(const ListingBody& body);

    ProcessExplorer explorer_;
    QPushButton* refreshButton_ = nullptr;
    WorkProgress* listing_ = nullptr;
    bool listingCancelled_ = false;
};

} // namespace tav
