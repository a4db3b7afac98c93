/*
 * Builds a dialog from a request and reports the user's choice as two indexes. The constructor
 * fills the list and the buttons in the request's order; a click stores that button's index and
 * accepts the dialog, and run() pairs the index with the current row.
 */
#include "window/qt/list_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tav {

ListDialog::ListDialog(const ListRequest& request, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromStdString(request.title));
    auto* layout = new QVBoxLayout(this);
    if (!request.text.empty()) {
        layout->addWidget(new QLabel(QString::fromStdString(request.text), this));
    }
    list_ = new QListWidget(this);
    for (const std::string& row : request.rows) {
        list_->addItem(QString::fromStdString(row));
    }
    if (list_->count() > 0) {
        list_->setCurrentRow(0);
    }
    list_->setMinimumWidth(list_->sizeHintForColumn(0) + 40);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(this);
    for (std::size_t index = 0; index < request.buttons.size(); ++index) {
        QPushButton* button =
            buttons->addButton(QString::fromStdString(request.buttons[index]), QDialogButtonBox::ActionRole);
        button->setObjectName(QString::fromStdString(request.buttons[index]));
        // The index is captured by value, as the loop variable is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, index] {
            pressed_ = static_cast<int>(index);
            accept();
        });
    }
    layout->addWidget(buttons);
}

ListAnswer ListDialog::run() {
    // Clears the press left by an earlier run of the same dialog.
    pressed_ = -1;
    if (exec() != QDialog::Accepted) {
        return {};
    }
    // With no rows the list has no current row, so the second value is -1.
    return {pressed_, list_->currentRow()};
}

} // namespace tav
