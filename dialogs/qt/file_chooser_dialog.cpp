#include "dialogs/qt/file_chooser_dialog.h"

#include "dialogs/qt/explorer_list.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <filesystem>

namespace tav {

FileChooserDialog::FileChooserDialog(const std::string& path, const Settings& settings,
                                     const ChooserPictures& pictures, QWidget* parent,
                                     FileChooserPurpose purpose)
    : ExplorerDialog(settings, pictures, parent), opensExisting_(!choosesTarget(purpose)),
      chooser_([&path, this] {
          // The model lists the folder as it is made.
          ListFillGuard guard(list());
          return FileChooser(path);
      }()) {
    // Titled by what it is for; all look alike otherwise.
    setWindowTitle(QString::fromLatin1(chooserTitle(purpose)));
    list()->setColumnCount(1);

    QComboBox* nameBox = box();
    nameBox->setEditable(true);
    // A typed name is the result, not a new suggestion.
    nameBox->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : suggestedFileNames()) {
        nameBox->addItem(QString::fromStdString(name));
    }
    nameBox->setCurrentIndex(-1);
    nameBox->setEditText(QString::fromStdString(chooser_.name()));
    connect(nameBox, &QComboBox::editTextChanged, this, &FileChooserDialog::nameEdited);
    connect(nameBox->lineEdit(), &QLineEdit::textEdited, this, [this] { nameTyped_ = true; });

    showFolder();
    updateOk();
    placeControls();
    if (choosesTarget(purpose)) {
        nameBox->lineEdit()->selectAll();
        nameBox->setFocus();
    }
}

void FileChooserDialog::fill() {
    {
        ListFillGuard guard(list());
        chooser_.fillFolderList();
    }
    showFolder();
}

void FileChooserDialog::activateRow(int row) {
    const auto& rows = chooser_.rows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
        return;
    }
    const auto index = static_cast<std::size_t>(row);
    if (rows[index].kind == ITEM_FILE) {
        chooser_.activate(index);
        box()->setEditText(QString::fromStdString(chooser_.name()));
        nameTyped_ = false;
        updateOk();
        return;
    }
    bool entered = false;
    {
        ListFillGuard guard(list());
        entered = chooser_.activate(index);
    }
    if (!entered) {
        // The folder's path would grow too long: nothing changed.
        QApplication::beep();
        return;
    }
    showFolder();
}

void FileChooserDialog::enterPressed() {
    // Highlighted is selected: the current row alone (the focus frame the
    // list puts on its first row) is no choice.
    const QModelIndexList selected = list()->selectionModel()->selectedRows();
    const QModelIndex current = selected.isEmpty() ? QModelIndex() : selected.front();
    const auto& rows = chooser_.rows();
    if (nameTyped_ || !current.isValid() || static_cast<std::size_t>(current.row()) >= rows.size()) {
        accept();
        return;
    }
    const bool file = rows[static_cast<std::size_t>(current.row())].kind == ITEM_FILE;
    activateRow(current.row());
    if (file) {
        accept();
    }
}

void FileChooserDialog::accept() {
    if (opensExisting_) {
        // Nothing picked is nothing to open: OK is not even shown then.
        if (chooser_.name().empty()) {
            return;
        }
        // A folder's name (typed, or a whole path) is entered, not opened.
        std::error_code error;
        const std::string result = chooser_.result();
        if (std::filesystem::is_directory(result, error)) {
            {
                ListFillGuard guard(list());
                chooser_ = FileChooser(result.back() == '/' ? result : result + '/');
            }
            box()->setEditText(QString());
            nameTyped_ = false;
            showFolder();
            updateOk();
            return;
        }
    }
    ExplorerDialog::accept();
}

void FileChooserDialog::placeColumns(int width) {
    list()->setColumnWidth(0, width);
}

void FileChooserDialog::showFolder() {
    ListFillGuard guard(list());
    list()->setHeaderLabels({QString::fromStdString(chooser_.header())});
    list()->showRows(chooser_.rows(), pictures());
}

void FileChooserDialog::nameEdited(const QString& text) {
    // A name taken from a row keeps its exact bytes (a file name need not be
    // UTF-8); only a text that differs from what the field shows for it is
    // a new name.
    if (text != QString::fromStdString(chooser_.name())) {
        chooser_.setName(text.toStdString());
    }
    updateOk();
}

void FileChooserDialog::updateOk() {
    setOkVisible(chooser_.okVisible());
}

} // namespace tav
