#pragma once
// The differences panel: a dock beside the inspector listing the aligned
// panes' differences, one row each (kind, upper offset and length, lower
// offset and length, in hex, and "not compared exactly" for a change over a
// stretch too long to diff byte by byte, which may hide smaller ones). A
// click on a row shows that difference in both panes; Take Upper and Take
// Lower copy the picked row's bytes across. While the panes are not aligned
// it says how to align them, and while the alignment is stale it offers to
// align them again.

#include "align/alignment.h"
#include "source/types.h"

#include <QDockWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tav {

class DifferencesDock : public QDockWidget {
    Q_OBJECT
public:
    explicit DifferencesDock(QWidget* parent);

    // What the list shows: alignment null while the panes are not aligned.
    // The offsets are shown as each buffer's own addresses.
    void showAlignment(const Alignment* alignment, Address upperBase, Address lowerBase, bool stale);
    [[nodiscard]] QTableWidget* table() const { return table_; }
    [[nodiscard]] QLabel* note() const { return note_; }
    [[nodiscard]] QPushButton* takeUpperButton() const { return takeUpper_; }
    [[nodiscard]] QPushButton* takeLowerButton() const { return takeLower_; }
    [[nodiscard]] QPushButton* alignButton() const { return align_; }

signals:
    void differencePicked(std::size_t index);
    void takeRequested(std::size_t index, bool fromUpper);
    void alignRequested();
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void pickedRowTaken(bool fromUpper);

    QLabel* note_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* takeUpper_ = nullptr;
    QPushButton* takeLower_ = nullptr;
    QPushButton* align_ = nullptr;
};

} // namespace tav
