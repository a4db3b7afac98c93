/*
 * Lists the differences of two aligned panes and turns clicks into signals; it changes no bytes
 * itself. showAlignment rebuilds the note, buttons and rows from what it is given, and the dock
 * keeps no pointer to the alignment afterwards. Rows follow the order of the alignment's
 * differences, so the row number is the index that differencePicked and takeRequested carry. That
 * index is meaningful only for the alignment shown last, so whoever handles the signals has to use
 * the same one.
 */
#include "window/qt/differences_dock.h"

#include "window/qt/row_table.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tav {

namespace {

// The note is the last column; the loop that fits widths to contents relies on this and stops
// before it.
constexpr int NOTE_COLUMN = 5;
constexpr int COLUMN_COUNT = 6;

QString hexText(std::uint64_t value) {
    return QString::number(value, 16).toUpper();
}

} // namespace

DifferencesDock::DifferencesDock(QWidget* parent) : QDockWidget(tr("Differences"), parent) {
    setObjectName(QStringLiteral("differencesDock"));
    auto* body = new QWidget(this);
    body->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    note_ = new QLabel(body);
    note_->setWordWrap(true);
    layout->addWidget(note_);
    table_ = new QTableWidget(0, COLUMN_COUNT, body);
    table_->setHorizontalHeaderLabels(
        {tr("Kind"), tr("Upper"), tr("Length"), tr("Lower"), tr("Length"), tr("Note")});
    setUpRowTable(*table_);
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Listens to clicks, not to selection changes, so the selectRow call in showAlignment does not
    // emit differencePicked.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row >= 0) {
            emit differencePicked(static_cast<std::size_t>(row));
        }
    });
    layout->addWidget(table_, 1);
    auto* buttons = new QHBoxLayout;
    takeUpper_ = new QPushButton(tr("Take Upper"), body);
    takeUpper_->setToolTip(tr("The lower pane's bytes of the picked difference become the upper pane's"));
    takeLower_ = new QPushButton(tr("Take Lower"), body);
    takeLower_->setToolTip(tr("The upper pane's bytes of the picked difference become the lower pane's"));
    align_ = new QPushButton(tr("Align Again"), body);
    connect(takeUpper_, &QPushButton::clicked, this, [this] { pickedRowTaken(true); });
    connect(takeLower_, &QPushButton::clicked, this, [this] { pickedRowTaken(false); });
    connect(align_, &QPushButton::clicked, this, [this] { emit alignRequested(); });
    buttons->addWidget(takeUpper_);
    buttons->addWidget(takeLower_);
    buttons->addStretch(1);
    buttons->addWidget(align_);
    layout->addLayout(buttons);
    setWidget(body);
    // Starts in the unaligned state. It has to come last, as showAlignment uses the label, the
    // table and all three buttons.
    showAlignment(nullptr, 0, 0, false);
}

void DifferencesDock::pickedRowTaken(bool fromUpper) {
    const int row = table_->currentRow();
    // A row can stay current after its selection is cleared. Asking for both makes sure that bytes
    // are taken only for a row the user sees highlighted.
    if (row >= 0 && table_->item(row, 0) != nullptr && table_->item(row, 0)->isSelected()) {
        emit takeRequested(static_cast<std::size_t>(row), fromUpper);
    }
}

void DifferencesDock::showAlignment(const Alignment* alignment, Address upperBase, Address lowerBase,
                                    bool stale) {
    // Read before the rows are dropped, because setRowCount(0) also loses the current row.
    const int picked = table_->currentRow();
    table_->setRowCount(0);
    const bool aligned = alignment != nullptr;
    // Three states: not aligned disables both Take buttons and offers Align Panes; stale disables
    // them and offers Align Again; up to date enables them and hides the align button. Taking is
    // off while stale because the offsets describe the bytes as they were when aligned.
    takeUpper_->setEnabled(aligned && !stale);
    takeLower_->setEnabled(aligned && !stale);
    align_->setVisible(!aligned || stale);
    align_->setText(aligned ? tr("Align Again") : tr("Align Panes"));
    if (!aligned) {
        note_->setText(tr("The panes are compared byte for byte. View > Align Panes pairs their bytes "
                          "where they moved and lists the differences here."));
        return;
    }
    const auto& differences = alignment->differences;
    QString text = differences.empty()       ? tr("The two files hold the same bytes.")
                   : differences.size() == 1 ? tr("1 difference.")
                                             : tr("%1 differences.").arg(differences.size());
    // Counts the inexact differences for the note: with 5 differences, 2 of them inexact, it reads
    // "5 differences." followed by the sentence about 2. These counts are decimal, unlike the hex
    // cells below.
    const auto rough = static_cast<std::size_t>(
        std::count_if(differences.begin(), differences.end(),
                      [](const AlignedDifference& difference) { return !difference.exact; }));
    if (rough == 1) {
        text += QLatin1Char(' ') + tr("One was not compared exactly: it is a single change over a stretch "
                                      "too long to compare byte by byte.");
    } else if (rough > 1) {
        text += QLatin1Char(' ') + tr("%1 were not compared exactly: each is a single change over a stretch "
                                      "too long to compare byte by byte.")
                                       .arg(rough);
    }
    if (stale) {
        // A stale list is still shown, with the warning put in front of the counts.
        text = tr("The panes have changed since they were aligned.") + QLatin1Char(' ') + text;
    }
    note_->setText(text);
    table_->setRowCount(static_cast<int>(differences.size()));
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const AlignedDifference& difference = differences[i];
        const int row = static_cast<int>(i);
        table_->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(differenceKindName(difference.kind))));
        // Offsets count from the start of each buffer, so the base is added for display: base
        // 0x400000 and offset 0x1F show as 40001F. Lengths get no base, and 16 bytes show as 10.
        table_->setItem(row, 1, new QTableWidgetItem(hexText(upperBase + difference.upper)));
        table_->setItem(row, 2, new QTableWidgetItem(hexText(difference.upperLength)));
        table_->setItem(row, 3, new QTableWidgetItem(hexText(lowerBase + difference.lower)));
        table_->setItem(row, 4, new QTableWidgetItem(hexText(difference.lowerLength)));
        auto* note = new QTableWidgetItem(difference.exact ? QString() : tr("not compared exactly"));
        if (!difference.exact) {
            note->setToolTip(tr("Too long to compare byte by byte: smaller differences may lie within."));
        }
        table_->setItem(row, NOTE_COLUMN, note);
    }
    for (int column = 0; column < NOTE_COLUMN; ++column) {
        table_->resizeColumnToContents(column);
    }
    // Restores the row number, not the difference: after a new alignment the same row may hold
    // another one. If row 4 was picked and only 3 rows remain, nothing is selected.
    if (picked >= 0 && picked < table_->rowCount()) {
        table_->selectRow(picked);
    }
}

void DifferencesDock::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the dock open; closing is left to whoever handles closeRequested.
    event->ignore();
    emit closeRequested();
}

} // namespace tav
