#pragma once
// A modal list to pick a row from, with buttons that act on it (Recover
// Edits): the dialog behind UserInterface::showList.

#include "commands/user_interface.h"

#include <QDialog>

class QListWidget;

namespace tav {

class ListDialog : public QDialog {
    Q_OBJECT
public:
    ListDialog(const ListRequest& request, QWidget* parent);

    // Runs the dialog; the button pressed and the row picked then.
    ListAnswer run();

    [[nodiscard]] QListWidget* list() const { return list_; }

private:
    QListWidget* list_ = nullptr;
    int pressed_ = -1;
};

} // namespace tav
