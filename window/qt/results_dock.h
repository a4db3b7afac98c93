#pragma once
// The results panel: a dock beside the inspector listing Find All's matches
// in one pane, a row each: the address, for a process the mapping it lies
// in, and the bytes around it with the match marked. The heading says the
// count (and how many rows of it are kept, where it was stopped, whether the
// data changed since); Run Again shows while the list may be stale. A click
// or Enter on a row asks for its match to be selected. The rows are read
// from the list as they come into view, so a million cost no widgets.

#include "core/edit_buffer.h"
#include "commands/match_list.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDockWidget>

#include <cstddef>

class QLabel;
class QPushButton;
class QTableView;

namespace tav {

class MatchTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    static constexpr int ADDRESS_COLUMN = 0;
    static constexpr int MAPPING_COLUMN = 1;
    static constexpr int CONTEXT_COLUMN = 2;
    // The context's six parts (see MatchContext) as a QStringList.
    static constexpr int CONTEXT_PARTS_ROLE = Qt::UserRole + 1;

    // The list and the buffer its rows lie in; both outlive the model's use
    // of them, or are replaced (null: no rows).
    void showList(const MatchList* list, const EditBuffer* buffer);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const MatchList* list_ = nullptr;
    const EditBuffer* buffer_ = nullptr;
};

class ResultsDock : public QDockWidget {
    Q_OBJECT
public:
    ResultsDock(const QFont& font, QWidget* parent);

    // The list of buffer anew when it is another list than the one shown
    // (another run, another pane), else only its heading and current row.
    void showList(const MatchList& list, const EditBuffer& buffer, const QString& heading, bool stale);
    // The colour the match is marked in within each row's context.
    void setMarkColour(const QColor& colour);
    [[nodiscard]] QColor markColour() const { return markColour_; }

    [[nodiscard]] QLabel* heading() const { return heading_; }
    [[nodiscard]] QPushButton* runAgainButton() const { return runAgain_; }
    [[nodiscard]] QTableView* table() const { return table_; }
    [[nodiscard]] MatchTableModel* model() const { return model_; }

signals:
    // A click or Enter on a row.
    void rowPicked(std::size_t row);
    void runAgainRequested();
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* heading_ = nullptr;
    QPushButton* runAgain_ = nullptr;
    QTableView* table_ = nullptr;
    MatchTableModel* model_ = nullptr;
    QColor markColour_;
    // What the table shows: the list's run and its buffer.
    const EditBuffer* shownBuffer_ = nullptr;
    std::uint64_t shownRun_ = ~std::uint64_t{0};
};

} // namespace tav
