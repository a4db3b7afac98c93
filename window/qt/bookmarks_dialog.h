#pragma once
// Bookmarks > Edit: the active pane's named bookmarks in a list, each name
// editable in place, its colour changed with Colour... and the bookmark
// removed with Remove. Every change is kept at once.

#include "commands/app_state.h"

#include <QDialog>

class QTableWidget;

namespace tav {

class BookmarksDialog : public QDialog {
    Q_OBJECT
public:
    BookmarksDialog(AppState& state, const BufferPane& pane, QWidget* parent);
    [[nodiscard]] QTableWidget* table() const { return table_; }

    // The colour button's and the remove button's work on the current row
    // (the tests call them without the colour chooser).
    void recolourCurrent(std::uint32_t colour);
    void removeCurrent();

private:
    void fill();

    AppState& state_;
    const BufferPane& pane_;
    QTableWidget* table_ = nullptr;
    bool filling_ = false;
};

} // namespace tav
