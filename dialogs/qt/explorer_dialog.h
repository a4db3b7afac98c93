#pragma once
// The window both choosers share, titled "Explorer": the list on top, a thin
// line, the combo box under it and the OK and Cancel buttons at the bottom.
// The list and the line take what the combo box and the buttons leave.
//
// Endings: OK, Enter and accept() end with OK, also while the OK button is
// hidden (each chooser may give Enter a use of its own first); Cancel, Escape
// and closing the window end with Cancel. F5 and the refresh request event
// fill the list again.

#include "dialogs/qt/chooser_pictures.h"

#include <QDialog>
#include <QEvent>

class QComboBox;
class QDialogButtonBox;
class QPushButton;

namespace tav {

class ExplorerList;
struct Settings;

class ExplorerDialog : public QDialog {
    Q_OBJECT
public:
    [[nodiscard]] ExplorerList* list() const { return list_; }
    // The file chooser's name field, the process explorer's path display.
    [[nodiscard]] QComboBox* box() const { return box_; }
    [[nodiscard]] QWidget* line() const { return line_; }
    [[nodiscard]] QPushButton* okButton() const { return okButton_; }
    [[nodiscard]] QPushButton* cancelButton() const { return cancelButton_; }
    [[nodiscard]] const ChooserPictures& pictures() const { return pictures_; }

    // A posted event of this type asks the open chooser to fill its list
    // again, as F5 does.
    [[nodiscard]] static QEvent::Type refreshRequestType();

public slots:
    // Fills the list again from a fresh reading.
    void refresh();

protected:
    ExplorerDialog(const Settings& settings, const ChooserPictures& pictures, QWidget* parent);

    // Reads the list afresh and shows it.
    virtual void fill() = 0;
    // One tap on row (an index among the rows shown).
    virtual void activateRow(int row) = 0;
    // Sets the column widths for a list of width pixels without its
    // vertical scroll bar.
    virtual void placeColumns(int width) = 0;
    // Enter or Return: OK, unless the chooser has a better use for it.
    virtual void enterPressed();

    void setOkVisible(bool visible);
    // A button of the chooser's own before OK and Cancel.
    QPushButton* addButton(const QString& text);
    // Places the controls in the dialog's current size.
    void placeControls();

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ChooserPictures pictures_;
    ExplorerList* list_ = nullptr;
    QWidget* line_ = nullptr;
    QComboBox* box_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// The wait cursor for the lifetime of the guard, while a list is filled.
// The list does not repaint meanwhile.
class ListFillGuard {
public:
    explicit ListFillGuard(QWidget* list);
    ~ListFillGuard();
    ListFillGuard(const ListFillGuard&) = delete;
    ListFillGuard& operator=(const ListFillGuard&) = delete;

private:
    QWidget* list_;
    bool updatesWereEnabled_;
};

} // namespace tav
