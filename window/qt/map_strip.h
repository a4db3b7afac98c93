#pragma once
// The map beside a pane: a narrow strip that draws the whole buffer top to
// bottom, one band per block coloured by what the block holds (black for
// zeros, blue for text, a scale from violet to yellow for the entropy of
// everything else, red for random or compressed data, grey while a block
// is still being measured). The part the pane shows is framed; patched
// blocks are ticked at the left edge, Find All's matches left of the right
// edge and bookmarks at the right, in their colours. A click or a drag moves the pane's view there.
//
// The measuring runs on the map's own threads while the strip shows and
// stops when it is hidden. After each command the window calls sync, which
// starts again for a new source or mappings and measures again the blocks
// an edit touched.

#include "analysis/entropy_map.h"
#include "core/buffer_pane.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTimer;

namespace tav {

class MapStrip : public QWidget {
    Q_OBJECT
public:
    MapStrip(const BufferPane& buffer, QWidget* parent);
    ~MapStrip() override;

    // A strip that maps measures; one that does not holds no thread.
    void setMapping(bool on);
    [[nodiscard]] bool mapping() const { return mapping_; }
    // Follows the buffer: a new source or new mappings start the map
    // afresh, edits measure their blocks again; and repaints.
    void sync();
    // The bytes the pane shows, framed on the strip.
    void setView(Address top, Size length);
    struct Tick {
        Address address = 0;
        Size length = 1;
        QColor colour;
    };
    // Bookmarks, ticked at the right edge.
    void setBookmarks(std::vector<Tick> bookmarks);
    // Find All's matches, ticked in colour left of the bookmarks; none
    // when starts is null. run names the list: the ticks are placed anew
    // only for another list (or another height).
    void setMatches(const std::vector<Address>* starts, std::uint64_t run, const QColor& colour);
    // Where the ticks stand across the strip.
    static constexpr int MATCH_TICK_LEFT = 6;
    static constexpr int MATCH_TICK_WIDTH = 6;

    [[nodiscard]] const EntropyMap& map() const { return map_; }
    // The colour a block is drawn in.
    [[nodiscard]] static QColor colourOf(BlockMeasure measure);
    // The address a point at y stands for, and the y of an address.
    [[nodiscard]] Address addressAtY(int y) const;
    [[nodiscard]] int yOfAddress(Address address) const;

    static constexpr int STRIP_WIDTH = 18;

signals:
    // A click or a drag at address: the pane's view should show it.
    void moveRequested(Address address);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void restart();
    void pollProgress();
    // The patch ticks, one flag per row of the strip, made anew when the
    // patches or the height changed.
    void updatePatchRows();
    // The same once bytes moved: each row asks what shows in its own bytes.
    void updateMovedPatchRows();
    // The row position (of the map's line, length bytes long) falls in.
    [[nodiscard]] int rowOfPosition(Size position, Size length) const;
    // The first position whose row is row or below it (length past the last).
    [[nodiscard]] Size firstPositionOfRow(int row, Size length) const;
    // The match ticks, one flag per row of the strip.
    void updateMatchRows();

    const BufferPane& buffer_;
    EntropyMap map_;
    bool mapping_ = false;
    std::uint64_t changesSeen_ = 0;
    std::uint64_t measuredPainted_ = 0;
    Address viewTop_ = 0;
    Size viewLength_ = 0;
    std::vector<Tick> bookmarks_;
    std::vector<bool> patchRows_;
    std::uint64_t patchRowsFor_ = ~std::uint64_t{0};
    int patchRowsHeight_ = -1;
    const std::vector<Address>* matches_ = nullptr;
    std::uint64_t matchesRun_ = 0;
    QColor matchColour_;
    std::vector<bool> matchRows_;
    std::uint64_t matchRowsRun_ = 0;
    std::uint64_t matchRowsChanges_ = 0;
    int matchRowsHeight_ = -1;
    QTimer* poll_ = nullptr;
};

} // namespace tav
