#pragma once
// The report-style list of both choosers: full-row single selection that
// stays shown, one tap (a single left click) activates a row, and the two
// looks the settings switch on, grid lines and a gradient background.
//
// Keys: Space activates the current row; Enter and Return are left to the
// dialog, which ends with OK on them.

#include "dialogs/list_row.h"
#include "dialogs/qt/chooser_pictures.h"

#include <QTreeWidget>

#include <vector>

namespace tav {

class ExplorerList : public QTreeWidget {
    Q_OBJECT
public:
    explicit ExplorerList(QWidget* parent = nullptr);

    void setGridShown(bool shown);
    [[nodiscard]] bool gridShown() const { return gridShown_; }
    void setGradientDrawn(bool drawn);
    [[nodiscard]] bool gradientDrawn() const { return gradientDrawn_; }

    // Replaces every row: the texts of the list's columns, the picture by the
    // row's image, the kind as the item's data (Qt::UserRole). Columns from 1
    // on are right-aligned, as the process explorer's numbers are.
    void showRows(const std::vector<ListRow>& rows, const ChooserPictures& pictures);

    // The width the texts of column ask for (the widest among the rows near
    // the visible ones).
    [[nodiscard]] int contentWidth(int column) const { return sizeHintForColumn(column); }

    // The colour of the grid lines.
    [[nodiscard]] QColor gridColor() const;

signals:
    // A row was activated (its index among the rows shown).
    void rowActivated(int row);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool gridShown_ = false;
    bool gradientDrawn_ = false;
};

} // namespace tav
