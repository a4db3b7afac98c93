/*
 * Turns the panel's fields into scan requests and shows the candidates it is handed back. The
 * constructor wires the buttons, Enter keys and cell changes to signals; showCandidates is the way
 * results come in. addresses_ runs parallel to the table's rows, and it is how a changed or
 * double-clicked cell is traced to its address. Writing cells from code raises the same
 * itemChanged signal as typing does, so filling_ must be set around such writes, or a refresh
 * would be reported as the user's edits.
 */
#include "window/qt/scan_dock.h"

#include "scan/scan_value.h"
#include "window/qt/row_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tav {

namespace {

// Must be among the names put into the type box: setCurrentText leaves a box that is not editable
// unchanged when no entry matches.
constexpr std::string_view DEFAULT_TYPE = "i32le";

QString qtText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Leaves out the editable flag, so the table's edit triggers open no editor on such a cell.
QTableWidgetItem* fixedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Upper-case digits without prefix or leading zeros: 0x7f00a0 gives "7F00A0".
QString hexAddress(Address address) {
    return QStringLiteral("%1").arg(address, 0, 16).toUpper();
}

// Whether a comparison compares with the number typed beside it.
bool takesNumber(const std::string& comparison) {
    // Lists the four words that stand alone. Whatever else is in comparisons() takes a number,
    // "increased by" and "between" included, and so would a word added there.
    return comparison != "changed" && comparison != "unchanged" && comparison != "increased" &&
           comparison != "decreased";
}

} // namespace

// The box is filled in this order and its index is looked up here again, so both follow when a
// word is added or moved. The vector lives as long as the program, so references into it stay
// valid.
const std::vector<std::string>& ScanDock::comparisons() {
    static const std::vector<std::string> words{"=",         "!=",           ">",           "<",
                                                "between",   "changed",      "unchanged",   "increased",
                                                "decreased", "increased by", "decreased by"};
    return words;
}

ScanDock::ScanDock(const QFont& font, QWidget* parent) : QDockWidget(QStringLiteral("Scan Values"), parent) {
    setObjectName(QStringLiteral("ScanValues"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);

    typeBox_ = new QComboBox(body);
    for (const InspectType& type : INSPECT_TYPES) {
        // Offers just the inspector types that scanTypeNamed knows, since the entry's text is what
        // firstScanRequested carries as the type.
        if (scanTypeNamed(type.name)) {
            typeBox_->addItem(QString::fromLatin1(type.name.data(), static_cast<int>(type.name.size())));
        }
    }
    typeBox_->setCurrentText(QString::fromLatin1(DEFAULT_TYPE.data(), static_cast<int>(DEFAULT_TYPE.size())));
    valueEdit_ = new QLineEdit(body);
    valueEdit_->setPlaceholderText(QStringLiteral("value, or unknown"));
    firstButton_ = new QPushButton(QStringLiteral("First Scan"), body);
    grid->addWidget(typeBox_, 0, 0);
    grid->addWidget(valueEdit_, 0, 1, 1, 2);
    grid->addWidget(firstButton_, 0, 3);

    readableBox_ = new QCheckBox(QStringLiteral("Every readable mapping"), body);
    unalignedBox_ = new QCheckBox(QStringLiteral("Every byte (alignment 1)"), body);
    grid->addWidget(readableBox_, 1, 0, 1, 2);
    grid->addWidget(unalignedBox_, 1, 2, 1, 2);

    comparisonBox_ = new QComboBox(body);
    for (const std::string& word : comparisons()) {
        comparisonBox_->addItem(qtText(word));
    }
    comparisonEdit_ = new QLineEdit(body);
    comparisonEdit_->setPlaceholderText(QStringLiteral("N (between: A B)"));
    nextButton_ = new QPushButton(QStringLiteral("Next Scan"), body);
    grid->addWidget(comparisonBox_, 2, 0);
    grid->addWidget(comparisonEdit_, 2, 1, 1, 2);
    grid->addWidget(nextButton_, 2, 3);

    countLabel_ = new QLabel(QStringLiteral("No scan yet"), body);
    countLabel_->setWordWrap(true);
    undoButton_ = new QPushButton(QStringLiteral("Undo Scan"), body);
    resetButton_ = new QPushButton(QStringLiteral("Reset"), body);
    grid->addWidget(countLabel_, 3, 0, 1, 2);
    grid->addWidget(undoButton_, 3, 2);
    grid->addWidget(resetButton_, 3, 3);

    table_ = new QTableWidget(0, 5, body);
    table_->setFont(font);
    table_->setHorizontalHeaderLabels({QStringLiteral("Address"), QStringLiteral("Mapping"),
                                       QStringLiteral("Previous"), QStringLiteral("Current"),
                                       QStringLiteral("Freeze")});
    // A double-click is left out of the edit triggers, as it has a meaning of its own on the
    // address, mapping and previous columns (rowActivated).
    setUpRowTable(*table_, QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                               QAbstractItemView::SelectedClicked);
    const QFontMetrics metrics(font);
    table_->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
    table_->setColumnWidth(ADDRESS_COLUMN, metrics.horizontalAdvance(QStringLiteral("7FFFFFFFFFFF00")));
    table_->setColumnWidth(MAPPING_COLUMN, metrics.horizontalAdvance(QStringLiteral("libc.so.6 rw-p00")));
    grid->addWidget(table_, 4, 0, 1, 4);
    // The table's row takes the spare height; the rows of controls keep theirs.
    grid->setRowStretch(4, 1);

    setAllEdit_ = new QLineEdit(body);
    setAllEdit_->setPlaceholderText(QStringLiteral("value for every candidate"));
    setAllButton_ = new QPushButton(QStringLiteral("Set all"), body);
    grid->addWidget(setAllEdit_, 5, 0, 1, 3);
    grid->addWidget(setAllButton_, 5, 3);
    setWidget(body);

    // Shared by the button and Enter in the value field. An empty value is passed on as it is;
    // judging it is the receiver's work.
    const auto firstScan = [this] {
        emit firstScanRequested(typeBox_->currentText(), valueEdit_->text().trimmed());
    };
    connect(firstButton_, &QPushButton::clicked, this, firstScan);
    connect(valueEdit_, &QLineEdit::returnPressed, this, firstScan);
    connect(nextButton_, &QPushButton::clicked, this, [this] { requestNextScan(); });
    connect(comparisonEdit_, &QLineEdit::returnPressed, this, [this] { requestNextScan(); });
    // Connected after the box was filled, so filling it does not run this. The first entry, "=",
    // takes a number, which fits the field's being enabled from the start.
    connect(comparisonBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        comparisonEdit_->setEnabled(takesNumber(comparisons()[static_cast<std::size_t>(index)]));
    });
    connect(undoButton_, &QPushButton::clicked, this, [this] { emit undoRequested(); });
    connect(resetButton_, &QPushButton::clicked, this, [this] { emit resetRequested(); });
    // Sends both states whichever box was toggled, so the receiver needs to remember neither.
    const auto options = [this] {
        emit optionsChanged(readableBox_->isChecked(), unalignedBox_->isChecked());
    };
    connect(readableBox_, &QCheckBox::toggled, this, options);
    connect(unalignedBox_, &QCheckBox::toggled, this, options);
    const auto setAll = [this] { emit setAllRequested(setAllEdit_->text().trimmed()); };
    connect(setAllButton_, &QPushButton::clicked, this, setAll);
    connect(setAllEdit_, &QLineEdit::returnPressed, this, setAll);
    // Raised by changes from code as well as by the user, hence the check of filling_. The row
    // check guards the lookup in addresses_, also against an item outside the table, whose row is
    // -1.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->row() < 0 || static_cast<std::size_t>(item->row()) >= addresses_.size()) {
            return;
        }
        const Address address = addresses_[static_cast<std::size_t>(item->row())];
        if (item->column() == CURRENT_COLUMN) {
            emit rowEdited(address, item->text().trimmed());
        } else if (item->column() == FREEZE_COLUMN) {
            // The value is the text the cell shows, from the last refresh or as typed since, not a
            // fresh read of the address.
            const QTableWidgetItem* current = table_->item(item->row(), CURRENT_COLUMN);
            emit freezeChanged(address, item->checkState() == Qt::Checked,
                               current != nullptr ? current->text() : QString());
        }
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // In the two columns left out a click already works on the cell itself, by editing or
        // ticking it.
        if (column != CURRENT_COLUMN && column != FREEZE_COLUMN && row >= 0 &&
            static_cast<std::size_t>(row) < addresses_.size()) {
            emit rowActivated(addresses_[static_cast<std::size_t>(row)]);
        }
    });
}

// Joins the word and the number into one phrase: "between" with "5 10" typed gives "between 5 10".
// "changed" goes out alone, even if the disabled field still holds text. An empty field leaves
// just the word and a space for the receiver to judge.
void ScanDock::requestNextScan() {
    // A box with no entry chosen has index -1, which counts here as the first word, "=".
    const std::string& word =
        comparisons()[static_cast<std::size_t>(std::max(0, comparisonBox_->currentIndex()))];
    QString words = qtText(word);
    if (takesNumber(word)) {
        words += QLatin1Char(' ') + comparisonEdit_->text().trimmed();
    }
    emit nextScanRequested(words);
}

// Gives NOT_FOUND for a row outside the table, such as the -1 of no current row.
Address ScanDock::rowAddress(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < addresses_.size()
               ? addresses_[static_cast<std::size_t>(row)]
               : NOT_FOUND;
}

void ScanDock::showCandidates(const std::string& count, const std::string& note,
                              const std::vector<ScanRow>& rows, const std::set<Address>& frozen) {
    // Set before the first cell is written. Each path has to reach the reset at the end: a return
    // in between would leave the user's later edits unreported.
    filling_ = true;
    countLabel_->setText(note.empty() ? qtText(count) : qtText(count + "; " + note));
    // The rows are kept when the same addresses come in the same order: 10, 20 after 10, 20 keeps
    // them, 10, 30 rebuilds the table. Kept rows get new values and freeze marks, but their
    // address and mapping texts stay.
    bool same = rows.size() == addresses_.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i) {
        same = rows[i].address == addresses_[i];
    }
    if (!same) {
        // Going through zero rows deletes the old items. The loop then gives every cell an item,
        // which the refresh below relies on when it uses table_->item() without a null check.
        table_->setRowCount(0);
        table_->setRowCount(static_cast<int>(rows.size()));
        addresses_.clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int row = static_cast<int>(i);
            addresses_.push_back(rows[i].address);
            table_->setItem(row, ADDRESS_COLUMN, fixedItem(hexAddress(rows[i].address)));
            table_->setItem(row, MAPPING_COLUMN, fixedItem(qtText(rows[i].mapping)));
            table_->setItem(row, PREVIOUS_COLUMN, fixedItem(QString()));
            // A plain item is editable by default, which makes this the one column to type in.
            table_->setItem(row, CURRENT_COLUMN, new QTableWidgetItem());
            auto* freeze = new QTableWidgetItem();
            freeze->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            table_->setItem(row, FREEZE_COLUMN, freeze);
        }
    }
    // A value being typed into a row is not written over by the refresh.
    const QWidget* focus = QApplication::focusWidget();
    // A cell's editor is a child widget within the table, so focus inside it means typing. Focus
    // on the table itself is only moving about and blocks nothing.
    const bool editing = focus != nullptr && focus != table_ && table_->isAncestorOf(focus);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        const auto setText = [&](int column, const QString& text) {
            QTableWidgetItem* item = table_->item(row, column);
            // Equal text is not set again, which spares a change signal and a repaint. While
            // typing, just the current item is passed over; the row's other cells and all other
            // rows are still refreshed.
            if (item->text() != text &&
                !(column == CURRENT_COLUMN && editing && table_->currentItem() == item)) {
                item->setText(text);
            }
        };
        setText(PREVIOUS_COLUMN, qtText(rows[i].previous));
        setText(CURRENT_COLUMN, qtText(rows[i].current));
        const bool isFrozen = frozen.contains(rows[i].address);
        QTableWidgetItem* freeze = table_->item(row, FREEZE_COLUMN);
        // Sets the box from the given set, so a tick the receiver did not take up is undone at the
        // next refresh.
        freeze->setCheckState(isFrozen ? Qt::Checked : Qt::Unchecked);
        setText(FREEZE_COLUMN, isFrozen ? QStringLiteral("frozen") : QString());
    }
    filling_ = false;
}

// The close button merely asks: the dock stays open until the receiver of closeRequested acts.
void ScanDock::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

} // namespace tav
