#pragma once
// The scan panel: a dock at the right of the panes (tabbed with the
// inspector) to find a value in the active pane and change it. A type, a
// value (or "unknown") and First Scan start; a comparison and Next Scan
// narrow; Undo Scan goes back a step. The candidates' table shows each one's
// address, mapping, value at the last scan and value now; typing into the
// value now, or Set all, lays patches; Freeze holds a row's value in the
// process. The panel only shows what it is given and reports what the user
// asks for: the scanning, the patches and the freezing are the window's and
// the command logic's.

#include "scan/scan_session.h"

#include <QDockWidget>

#include <cstdint>
#include <set>
#include <vector>

class QCheckBox;
class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tav {

class ScanDock : public QDockWidget {
    Q_OBJECT
public:
    ScanDock(const QFont& font, QWidget* parent);

    // The table's rows anew (kept where they are the same candidates, so an
    // edit in progress and the scroll place survive a refresh), the count
    // above them and a note (why only the first rows show, a snapshot in a
    // file). frozen are the addresses whose Freeze box is checked.
    void showCandidates(const std::string& count, const std::string& note, const std::vector<ScanRow>& rows,
                        const std::set<Address>& frozen);

    // The table's columns.
    static constexpr int ADDRESS_COLUMN = 0;
    static constexpr int MAPPING_COLUMN = 1;
    static constexpr int PREVIOUS_COLUMN = 2;
    static constexpr int CURRENT_COLUMN = 3;
    static constexpr int FREEZE_COLUMN = 4;

    // The comparisons of Next Scan, as parseNarrowing takes their words.
    static const std::vector<std::string>& comparisons();

    [[nodiscard]] QComboBox* typeBox() const { return typeBox_; }
    [[nodiscard]] QLineEdit* valueEdit() const { return valueEdit_; }
    [[nodiscard]] QCheckBox* readableBox() const { return readableBox_; }
    [[nodiscard]] QCheckBox* unalignedBox() const { return unalignedBox_; }
    [[nodiscard]] QPushButton* firstButton() const { return firstButton_; }
    [[nodiscard]] QComboBox* comparisonBox() const { return comparisonBox_; }
    [[nodiscard]] QLineEdit* comparisonEdit() const { return comparisonEdit_; }
    [[nodiscard]] QPushButton* nextButton() const { return nextButton_; }
    [[nodiscard]] QPushButton* undoButton() const { return undoButton_; }
    [[nodiscard]] QPushButton* resetButton() const { return resetButton_; }
    [[nodiscard]] QLabel* countLabel() const { return countLabel_; }
    [[nodiscard]] QTableWidget* table() const { return table_; }
    [[nodiscard]] QLineEdit* setAllEdit() const { return setAllEdit_; }
    [[nodiscard]] QPushButton* setAllButton() const { return setAllButton_; }
    // The address a table row shows.
    [[nodiscard]] Address rowAddress(int row) const;

signals:
    void firstScanRequested(const QString& type, const QString& value);
    // words as parseNarrowing takes them ("increased by 5").
    void nextScanRequested(const QString& words);
    void undoRequested();
    void resetRequested();
    void optionsChanged(bool everyReadable, bool unaligned);
    void setAllRequested(const QString& value);
    // A value typed into a row's value now.
    void rowEdited(Address address, const QString& text);
    // A double-click on a row.
    void rowActivated(Address address);
    // A Freeze box checked or cleared; value is the row's value now.
    void freezeChanged(Address address, bool frozen, const QString& value);
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void requestNextScan();

    QComboBox* typeBox_ = nullptr;
    QLineEdit* valueEdit_ = nullptr;
    QCheckBox* readableBox_ = nullptr;
    QCheckBox* unalignedBox_ = nullptr;
    QPushButton* firstButton_ = nullptr;
    QComboBox* comparisonBox_ = nullptr;
    QLineEdit* comparisonEdit_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLineEdit* setAllEdit_ = nullptr;
    QPushButton* setAllButton_ = nullptr;
    std::vector<Address> addresses_;
    // Set while showCandidates writes the cells, whose changes are no edits.
    bool filling_ = false;
};

} // namespace tav
