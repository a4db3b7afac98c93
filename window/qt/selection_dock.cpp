/*
 * Shows a selection's length, digests, entropy and byte histogram. The constructor creates every
 * table cell once, and showFacts later changes just their texts, so row numbers and
 * DIGEST_ALGORITHMS have to agree. Without computed facts the table holds a prompt and the Compute
 * button is visible; pressing it emits computeRequested, and the results come back through another
 * showFacts call. HistogramChart keeps its own copy of the counts and draws from that.
 */
#include "window/qt/selection_dock.h"

#include "window/qt/row_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tav {

namespace {

constexpr int LENGTH_ROW = 0;
constexpr int FIRST_DIGEST_ROW = 1;
// Follows the digest table's size: with three algorithms the digests take rows 1 to 3, entropy row
// 4, and ROW_COUNT is 5.
constexpr int ENTROPY_ROW = FIRST_DIGEST_ROW + static_cast<int>(DIGEST_ALGORITHMS.size());
constexpr int ROW_COUNT = ENTROPY_ROW + 1;

} // namespace

// In the order of DIGEST_ALGORITHMS, which is also the order of the table's rows. Digests computed
// from this list and kept in its order land beside the right labels in showFacts.
std::vector<DigestAlgorithm> SelectionDock::algorithms() {
    std::vector<DigestAlgorithm> result;
    result.reserve(std::size(DIGEST_ALGORITHMS));
    for (const DigestInfo& info : DIGEST_ALGORITHMS) {
        result.push_back(info.algorithm);
    }
    return result;
}

SelectionDock::SelectionDock(QWidget* parent) : QDockWidget(tr("Selection"), parent) {
    setObjectName(QStringLiteral("selectionDock"));
    auto* body = new QWidget(this);
    body->setMinimumWidth(420);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    table_ = new QTableWidget(ROW_COUNT, 2, body);
    table_->horizontalHeader()->hide();
    setUpRowTable(*table_);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Creates both cells of a row. It has to run for every row, as showFacts, rowText and copyRow
    // use the items without a null check.
    auto label = [&](int row, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        table_->setItem(row, 0, item);
        auto* value = new QTableWidgetItem();
        value->setFont(fixed);
        table_->setItem(row, 1, value);
    };
    label(LENGTH_ROW, tr("Length"));
    for (std::size_t i = 0; i < DIGEST_ALGORITHMS.size(); ++i) {
        label(FIRST_DIGEST_ROW + static_cast<int>(i),
              QString::fromUtf8(DIGEST_ALGORITHMS[i].label.data(),
                                static_cast<qsizetype>(DIGEST_ALGORITHMS[i].label.size())));
    }
    label(ENTROPY_ROW, tr("Entropy"));
    table_->resizeColumnToContents(0);
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(tr("Copy"), table_);
    copy->setShortcut(QKeySequence::Copy);
    // Limits the shortcut to when the table has the focus, so it does not compete with Copy
    // elsewhere in the window.
    copy->setShortcutContext(Qt::WidgetShortcut);
    table_->addAction(copy);
    // With no current row this passes -1, which copyRow ignores.
    connect(copy, &QAction::triggered, this, [this] { copyRow(table_->currentRow()); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { copyRow(row); });
    layout->addWidget(table_, 1);
    chart_ = new HistogramChart(body);
    layout->addWidget(chart_);
    compute_ = new QPushButton(tr("Compute"), body);
    compute_->setToolTip(tr("Hash the whole selection (Escape stops it)"));
    connect(compute_, &QPushButton::clicked, this, &SelectionDock::computeRequested);
    layout->addWidget(compute_);
    setWidget(body);
}

// Empty facts mean not computed yet; the length is known either way. A length of 255 shows as "255
// (0xFF)".
void SelectionDock::showFacts(Size length, const std::optional<SelectionFacts>& facts) {
    table_->item(LENGTH_ROW, 1)
        ->setText(QString::number(length) + QStringLiteral(" (0x") + QString::number(length, 16).toUpper() +
                  QStringLiteral(")"));
    // Runs over the digests and the entropy, so no value of an earlier selection stays behind.
    for (int row = FIRST_DIGEST_ROW; row <= ENTROPY_ROW; ++row) {
        table_->item(row, 1)->setText(facts ? QString() : tr("(press Compute)"));
    }
    compute_->setVisible(!facts);
    if (!facts) {
        chart_->setCounts(nullptr);
        return;
    }
    // Digests are placed by position, so there must be no more of them than algorithms: one more
    // would land in the entropy row.
    for (std::size_t i = 0; i < facts->digests.size(); ++i) {
        QTableWidgetItem* item = table_->item(FIRST_DIGEST_ROW + static_cast<int>(i), 1);
        item->setText(QString::fromStdString(facts->digests[i]));
        // Lets a digest be read in full where the column is too narrow for it.
        item->setToolTip(item->text());
    }
    table_->item(ENTROPY_ROW, 1)->setText(tr("%1 bits per byte").arg(facts->histogram.entropy(), 0, 'f', 3));
    chart_->setCounts(&facts->histogram.counts());
}

// Label and value as one line, such as "Length: 16 (0x10)"; empty for a row outside the table.
QString SelectionDock::rowText(int row) const {
    if (row < 0 || row >= ROW_COUNT) {
        return {};
    }
    return table_->item(row, 0)->text() + QStringLiteral(": ") + table_->item(row, 1)->text();
}

void SelectionDock::copyRow(int row) {
    if (row >= 0 && row < ROW_COUNT) {
        // The value alone: what another tool prints and a user compares.
        QApplication::clipboard()->setText(table_->item(row, 1)->text());
    }
}

// The dock does not close itself; whoever receives closeRequested decides.
void SelectionDock::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

HistogramChart::HistogramChart(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(48);
    setToolTip(tr("How often each byte value occurs, 00 at the left to FF at the right"));
}

// Copies the counts, so the pointer need only hold during the call. Null keeps the old counts but
// stops them from being drawn.
void HistogramChart::setCounts(const std::array<std::uint64_t, 256>* counts) {
    shown_ = counts != nullptr;
    if (counts != nullptr) {
        counts_ = *counts;
    }
    update();
}

void HistogramChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const std::uint64_t most = *std::max_element(counts_.begin(), counts_.end());
    // Counts that are all zero leave the bare background, and this also keeps the division by most
    // below from dividing by zero.
    if (!shown_ || most == 0) {
        return;
    }
    // Kept as a fraction so that the 256 bars fill the whole width. At 300 pixels a bar is about
    // 1.17 wide: value 5 runs from 5 to 7, value 6 starts at 7, and no gap opens. Below 256 pixels
    // neighbours share a pixel column.
    const double barWidth = static_cast<double>(width()) / 256.0;
    const QColor bar = palette().color(QPalette::Highlight);
    for (int value = 0; value < 256; ++value) {
        const std::uint64_t count = counts_[static_cast<std::size_t>(value)];
        if (count == 0) {
            continue;
        }
        // At least a pixel for a value that occurs at all.
        const int h =
            std::max(1, static_cast<int>(static_cast<double>(count) / static_cast<double>(most) * height()));
        const int left = static_cast<int>(value * barWidth);
        const int right = std::max(left + 1, static_cast<int>((value + 1) * barWidth));
        // y grows downwards, so a bar starts h above the bottom. At height 48 the commonest value
        // fills all 48 pixels, and one a hundredth as common comes to 0.48 and is raised to 1.
        painter.fillRect(left, height() - h, right - left, h, bar);
    }
}

} // namespace tav
