#include "dialogs/qt/file_chooser_dialog.h"

#include "dialogs/qt/explorer_list.h"

#include <QApplication>
#include <QComboBox>

namespace tav {

FileChooserDialog::FileChooserDialog(const std::string& path, const Settings& settings,
                                     const ChooserPictures& pictures, QWidget* parent)
    : ExplorerDialog(settings, pictures, parent), chooser_([&path, this] {
          // The model lists the folder as it is made.
          ListFillGuard guard(list());
          return FileChooser(path);
      }()) {
    list()->setColumnCount(1);

    QComboBox* nameBox = box();
    nameBox->setEditable(true);
    // A typed name is the result, not a new suggestion.
    nameBox->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : suggestedFileNames())
        nameBox->addItem(QString::fromStdString(name));
    nameBox->setCurrentIndex(-1);
    nameBox->setEditText(QString::fromStdString(chooser_.name()));
    connect(nameBox, &QComboBox::editTextChanged, this, &FileChooserDialog::nameEdited);

    showFolder();
    updateOk();
    placeControls();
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
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return;
    const auto index = static_cast<std::size_t>(row);
    if (rows[index].kind == ITEM_FILE) {
        chooser_.activate(index);
        box()->setEditText(QString::fromStdString(chooser_.name()));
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
    if (text != QString::fromStdString(chooser_.name()))
        chooser_.setName(text.toStdString());
    updateOk();
}

void FileChooserDialog::updateOk() {
    setOkVisible(chooser_.okVisible());
}

} // namespace tav
