/*
 * Shows a pane's named bookmarks as table rows and passes edits on to the application state at
 * once. The state holds the bookmarks and the table is only a copy: handlers read the list again,
 * change it through changeNamedBookmark or removeNamedBookmark, and call fill() where the table
 * has to catch up. Row number and bookmark index are the same number, so rows must stay in the
 * list's order. The filling_ flag separates the dialog's own writes to the table from the user's
 * edits.
 */
#include "window/qt/bookmarks_dialog.h"

#include "commands/context_menu.h"
#include "commands/named_bookmarks.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tav {

namespace {

constexpr int NAME_COLUMN = 0;
constexpr int PLACE_COLUMN = 1;
constexpr int COLOUR_COLUMN = 2;

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xFF8000 gives 255, 128,
// 0.
QColor qtColour(std::uint32_t colour) {
    return QColor(static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>(colour & 0xFF));
}

} // namespace

BookmarksDialog::BookmarksDialog(AppState& state, const BufferPane& pane, QWidget* parent)
    : QDialog(parent), state_(state), pane_(pane) {
    setWindowTitle(tr("Bookmarks"));
    auto* layout = new QVBoxLayout(this);
    table_ = new QTableWidget(0, 3, this);
    table_->setHorizontalHeaderLabels({tr("Name"), tr("Place"), tr("Colour")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* colour = buttons->addButton(tr("Colour..."), QDialogButtonBox::ActionRole);
    QPushButton* remove = buttons->addButton(tr("Remove"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(colour, &QPushButton::clicked, this, [this] {
        const int row = table_->currentRow();
        const auto& bookmarks = state_.namedBookmarks(pane_);
        // currentRow is -1 when no cell is current, for example in an empty table.
        if (row < 0 || static_cast<std::size_t>(row) >= bookmarks.size()) {
            return;
        }
        const QColor chosen =
            QColorDialog::getColor(qtColour(bookmarks[static_cast<std::size_t>(row)].colour), this);
        if (chosen.isValid()) {
            // rgb() carries the alpha in its top byte; the mask leaves the 24 bits that qtColour
            // reads. recolourCurrent looks up the row and bookmark afresh instead of relying on
            // what was read before the chooser opened.
            recolourCurrent(static_cast<std::uint32_t>(chosen.rgb() & 0xFFFFFF));
        }
    });
    connect(remove, &QPushButton::clicked, this, &BookmarksDialog::removeCurrent);
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Cells written by fill() must not be taken for edits, or filling the table would write to
        // the bookmarks it is reading.
        if (filling_ || item->column() != NAME_COLUMN) {
            return;
        }
        const auto row = static_cast<std::size_t>(item->row());
        const auto& bookmarks = state_.namedBookmarks(pane_);
        if (row >= bookmarks.size()) {
            return;
        }
        // Working on a copy keeps the bookmark's other fields as they are and leaves the stored
        // one alone until the change is accepted.
        NamedBookmark changed = bookmarks[row];
        changed.name = item->text().trimmed().toStdString();
        // An emptied name is no change: the old one comes back.
        if (!changeNamedBookmark(state_, pane_, row, changed)) {
            fill();
        }
    });
    fill();
    resize(480, 300);
}

void BookmarksDialog::fill() {
    filling_ = true;
    const auto& bookmarks = state_.namedBookmarks(pane_);
    table_->setRowCount(static_cast<int>(bookmarks.size()));
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        const int row = static_cast<int>(i);
        table_->setItem(row, NAME_COLUMN, new QTableWidgetItem(QString::fromStdString(bookmarks[i].name)));
        auto* place = new QTableWidgetItem(
            QString::fromStdString(bookmarkMenuText(bookmarks[i].address, bookmarks[i].length)));
        // Place and colour cells are read-only, since the itemChanged handler stores nothing but
        // names.
        place->setFlags(place->flags() & ~Qt::ItemIsEditable);
        table_->setItem(row, PLACE_COLUMN, place);
        auto* colour = new QTableWidgetItem(QString::fromStdString(colourText(bookmarks[i].colour)));
        colour->setFlags(colour->flags() & ~Qt::ItemIsEditable);
        colour->setBackground(qtColour(bookmarks[i].colour));
        table_->setItem(row, COLOUR_COLUMN, colour);
    }
    filling_ = false;
}

void BookmarksDialog::recolourCurrent(std::uint32_t colour) {
    const int row = table_->currentRow();
    const auto& bookmarks = state_.namedBookmarks(pane_);
    if (row < 0 || static_cast<std::size_t>(row) >= bookmarks.size()) {
        return;
    }
    NamedBookmark changed = bookmarks[static_cast<std::size_t>(row)];
    changed.colour = colour;
    changeNamedBookmark(state_, pane_, static_cast<std::size_t>(row), changed);
    fill();
    // The current cell goes back to the recoloured row, so the next button press works on the same
    // bookmark.
    table_->setCurrentCell(row, NAME_COLUMN);
}

void BookmarksDialog::removeCurrent() {
    const int row = table_->currentRow();
    // The sign is tested before the cast, which would turn -1 into a huge index. The table is
    // refilled only when something was removed.
    if (row >= 0 && removeNamedBookmark(state_, pane_, static_cast<std::size_t>(row))) {
        fill();
    }
}

} // namespace tav
