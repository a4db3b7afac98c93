#include "dialogs/qt/process_explorer_dialog.h"

#include "dialogs/qt/explorer_list.h"
#include "source/qt/beside_event_loop.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace tav {

namespace {

// Columns 1 and 2 are four pictures wide, or as wide as their widest text
// (a 64-bit address needs more than eight digits), and column 0 takes the rest.
constexpr int NUMBER_COLUMN_PICTURES = 4;

} // namespace

ProcessExplorerDialog::ProcessExplorerDialog(ToolHelp& toolHelp, ProcessPick& pick, const Settings& settings,
                                             const ChooserPictures& pictures, QWidget* parent)
    : ExplorerDialog(settings, pictures, parent), explorer_(toolHelp, pick) {
    setWindowTitle(QStringLiteral("Open Process"));
    list()->setColumnCount(3);

    QComboBox* pathBox = box();
    pathBox->setEditable(true);
    pathBox->setEnabled(false);

    // F5 does the same; the button shows that the list is a snapshot.
    refreshButton_ = addButton(QStringLiteral("&Refresh"));
    connect(refreshButton_, &QPushButton::clicked, this, &ExplorerDialog::refresh);

    explorer_.open();
    explorer_.setListingRunner([this](const ListingBody& body) { return runListing(body); });
    showLevel();
    list()->installEventFilter(this);
}

void ProcessExplorerDialog::accept() {
    if (listing_ != nullptr) {
        return;
    }
    if (!explorer_.pickedProcessRuns()) {
        const ProcessPick& pick = explorer_.pick();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tav"),
                        QStringLiteral("Process %1 (%2) has ended.")
                            .arg(QString::fromStdString(pick.processName))
                            .arg(pick.processId),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("ended"));
        box.setInformativeText(QStringLiteral("The list shows the processes that run now."));
        box.exec();
        explorer_.open();
        showLevel();
        return;
    }
    ExplorerDialog::accept();
}

bool ProcessExplorerDialog::runListing(const ListingBody& body) {
    WorkProgress progress;
    listing_ = &progress;
    qApp->installEventFilter(this);
    bool finished = false;
    try {
        finished = runBesideEventLoop(body, progress);
    } catch (...) {
        qApp->removeEventFilter(this);
        listing_ = nullptr;
        throw;
    }
    qApp->removeEventFilter(this);
    listing_ = nullptr;
    listingCancelled_ = !finished;
    return finished;
}

void ProcessExplorerDialog::enterPressed() {
    // Highlighted is selected: the current row alone (the focus frame the
    // list puts on its first row) is no choice, so at the process list
    // before any pick Enter still does nothing.
    const QModelIndexList selected = list()->selectionModel()->selectedRows();
    if (!selected.isEmpty() && static_cast<std::size_t>(selected.front().row()) < explorer_.rows().size()) {
        const int row = selected.front().row();
        const bool leaf = explorer_.rows()[static_cast<std::size_t>(row)].kind == ITEM_FILE;
        activateRow(row);
        if (!leaf) {
            return;
        }
    }
    if (explorer_.okVisible()) {
        accept();
    }
}

bool ProcessExplorerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (listing_ != nullptr && event->type() == QEvent::KeyPress) {
        // Keys wait for the listing; Escape cancels it rather than closing the dialog.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            listing_->cancel();
        }
        return true;
    }
    if (watched != list() || event->type() != QEvent::KeyPress) {
        return ExplorerDialog::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    std::string filter = explorer_.nameFilter();
    if (key->key() == Qt::Key_Backspace) {
        if (filter.empty()) {
            return false;
        }
        filter.pop_back();
    } else {
        // Space stays the list's own key: it activates the current row.
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace()) {
            return false;
        }
        filter += text.toStdString();
    }
    explorer_.setNameFilter(filter);
    {
        ListFillGuard guard(list());
        list()->showRows(explorer_.rows(), pictures());
    }
    showPathText();
    return true;
}

void ProcessExplorerDialog::fill() {
    if (listing_ != nullptr || !explorer_.fill()) {
        return;
    }
    showLevel();
}

void ProcessExplorerDialog::activateRow(int row) {
    const auto& rows = explorer_.rows();
    if (listing_ != nullptr || row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
        return;
    }
    const auto index = static_cast<std::size_t>(row);
    if (rows[index].kind == ITEM_FILE) {
        explorer_.activate(index);
        showPathText();
        return;
    }
    listingCancelled_ = false;
    if (!explorer_.activate(index)) {
        // A path that would grow too long beeps; a cancelled listing left
        // everything as it was, as asked.
        if (!listingCancelled_) {
            QApplication::beep();
        }
        return;
    }
    showLevel();
}

void ProcessExplorerDialog::placeColumns(int width) {
    const int least = NUMBER_COLUMN_PICTURES * pictures().iconSize;
    int numberWidths = 0;
    for (int column = 1; column <= 2; ++column) {
        const int needed = std::max(list()->contentWidth(column), list()->header()->sectionSizeHint(column));
        const int columnWidth = std::max(least, needed);
        list()->setColumnWidth(column, columnWidth);
        numberWidths += columnWidth;
    }
    list()->setColumnWidth(0, std::max(least, width - numberWidths));
}

void ProcessExplorerDialog::showLevel() {
    {
        ListFillGuard guard(list());
        QStringList headers;
        for (const std::string& header : explorer_.headers()) {
            headers.append(QString::fromStdString(header));
        }
        list()->setHeaderLabels(headers);
        QTreeWidgetItem* headerItem = list()->headerItem();
        headerItem->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        headerItem->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        list()->showRows(explorer_.rows(), pictures());
    }
    showPathText();
    // The texts of the new level decide the number columns' widths.
    placeControls();
}

void ProcessExplorerDialog::showPathText() {
    const std::string& filter = explorer_.nameFilter();
    const std::string shown =
        filter.empty() ? explorer_.pathText() : explorer_.pathText() + "*" + filter + "*";
    box()->setEditText(QString::fromStdString(shown));
    setOkVisible(explorer_.okVisible());
}

} // namespace tav
