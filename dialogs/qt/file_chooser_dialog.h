#pragma once
// The file chooser's window: one column headed by the folder, one row per
// entry, and the name field with its four suggestions. The FileChooser
// decides everything; this shows it and passes the taps and the typing on.

#include "dialogs/file_chooser.h"
#include "dialogs/file_chooser_purpose.h"
#include "dialogs/qt/explorer_dialog.h"

#include <string>

namespace tav {

class FileChooserDialog : public ExplorerDialog {
    Q_OBJECT
public:
    // path: folder and name, as the last chooser left it (or a start path).
    // To open, the list takes the keys; to save, the name field does, its
    // name selected, so typing a new name replaces it instead of searching
    // the list (where Enter would then pick the name that was there).
    FileChooserDialog(const std::string& path, const Settings& settings, const ChooserPictures& pictures,
                      QWidget* parent = nullptr, FileChooserPurpose purpose = FileChooserPurpose::Open);

    [[nodiscard]] const FileChooser& chooser() const { return chooser_; }
    // What OK and Cancel alike leave in the caller's path.
    [[nodiscard]] std::string resultPath() const { return chooser_.result(); }

public slots:
    // OK, Enter or accept(). A chooser of a file to open takes no empty name
    // (nothing happens), and enters a folder that the name names instead of
    // ending with it.
    void accept() override;

protected:
    void fill() override;
    void activateRow(int row) override;
    void placeColumns(int width) override;
    // Enter opens the highlighted row (a file row is chosen and ends with
    // OK) while nothing has been typed into the name field; once something
    // has, Enter is OK with the typed name.
    void enterPressed() override;

private:
    void showFolder();
    void nameEdited(const QString& text);
    void updateOk();

    // The path must name an existing file (Open, Import, Open Format).
    bool opensExisting_ = false;
    FileChooser chooser_;
    // The user has typed into the name field since a row last gave the name.
    bool nameTyped_ = false;
};

} // namespace tav
