#pragma once
// The Selection panel: a dock beside the inspector that tells about the
// active pane's selection: its length, its digests (MD5, SHA-1, SHA-256,
// SHA-512, BLAKE2b-512, CRC-32, xxHash64), its entropy and a chart of how
// often each byte value occurs. Each line can be copied (its context menu,
// Ctrl+C, or a double click). A short selection is measured at once; a long
// one when Compute is pressed, as long work with progress and Cancel.

#include "analysis/selection_facts.h"

#include <QDockWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tav {

class HistogramChart;

class SelectionDock : public QDockWidget {
    Q_OBJECT
public:
    explicit SelectionDock(QWidget* parent);

    // A selection at most this long is measured as soon as it is made.
    static constexpr Size AT_ONCE = Size{8} << 20;

    // What is known of a selection of length bytes: its facts, or none yet
    // (Compute then measures them).
    void showFacts(Size length, const std::optional<SelectionFacts>& facts);
    [[nodiscard]] QTableWidget* table() const { return table_; }
    [[nodiscard]] QPushButton* computeButton() const { return compute_; }
    [[nodiscard]] HistogramChart* chart() const { return chart_; }
    // The text of a row as it is copied: "SHA-256: 9f86...".
    [[nodiscard]] QString rowText(int row) const;

    // The algorithms in the order of the rows after Length.
    [[nodiscard]] static std::vector<DigestAlgorithm> algorithms();

signals:
    void computeRequested();
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void copyRow(int row);

    QTableWidget* table_ = nullptr;
    QPushButton* compute_ = nullptr;
    HistogramChart* chart_ = nullptr;
};

// A bar per byte value, 0 at the left, as tall as its share of the most
// frequent one.
class HistogramChart : public QWidget {
    Q_OBJECT
public:
    explicit HistogramChart(QWidget* parent);
    void setCounts(const std::array<std::uint64_t, 256>* counts);
    [[nodiscard]] QSize sizeHint() const override { return {256, 72}; }
    [[nodiscard]] const std::array<std::uint64_t, 256>& counts() const { return counts_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<std::uint64_t, 256> counts_{};
    bool shown_ = false;
};

} // namespace tav
