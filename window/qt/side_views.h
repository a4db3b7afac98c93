#pragma once
// The views View switches beside the panes, and what keeps them in step
// with the buffers: a map strip at the right of each pane, the Selection,
// Disassembly and Results panels, docked at the right (tabbed with the
// inspector when it shows), and Find All's marks in the panes. The window places the strips in its layout and
// asks for a refresh after every command; scrolling is followed by a short
// timer while the maps show.

#include "core/rect.h"
#include "commands/app_state.h"
#include "commands/commands.h"
#include "commands/pane_slot.h"
#include "commands/user_interface.h"

#include <QColor>
#include <QObject>

#include <functional>
#include <optional>

class QMainWindow;
class QTimer;
class QWidget;

namespace tav {

class DifferencesDock;
class DisassemblyDock;
class MapStrip;
class PaneWidget;
class ResultsDock;
class SidePanels;
class SelectionDock;

class SideViews : public QObject {
    Q_OBJECT
public:
    struct Window {
        QMainWindow* main = nullptr;
        // The strips' parent, the panes' own.
        QWidget* client = nullptr;
        // Where the panels dock, with the window's own.
        SidePanels* panels = nullptr;
        std::function<PaneWidget*(PaneSlot)> paneWidget;
        std::function<int(Command)> runCommand;
    };
    SideViews(Window window, AppState& state, UserInterface& ui);
    ~SideViews() override;

    void show(View view, bool shown);
    // The results panel lists the matches of the pane in slot anew, and
    // the panes and maps mark them.
    void showMatches(PaneSlot slot);
    // Every shown view anew for the buffers and the selection as they are.
    void refresh();
    // With the maps on, the strip takes the right of the pane's room, and
    // the pane keeps the rest (returned); else the pane keeps it all.
    [[nodiscard]] Rect placeMap(PaneSlot slot, const Rect& paneRoom);

    [[nodiscard]] MapStrip* map(PaneSlot slot) const;
    [[nodiscard]] SelectionDock* selectionDock() const { return selectionDock_; }
    [[nodiscard]] DisassemblyDock* disassemblyDock() const { return disassemblyDock_; }
    [[nodiscard]] ResultsDock* resultsDock() const { return resultsDock_; }
    [[nodiscard]] DifferencesDock* differencesDock() const { return differencesDock_; }

private:
    void refreshMaps();
    void refreshSelection();
    void refreshDisassembly(bool anew);
    void refreshDifferences(bool anew);
    void moveView(PaneSlot slot, Address address);
    void computeSelection();
    // The results panel's heading and rows for the list of resultsSlot_.
    void refreshResults();
    // The panes' marks of the matches while the panel shows; anew also
    // when they are the same list as before (a new run fills it in place).
    void markMatches(bool anew);
    [[nodiscard]] QColor matchColour() const;

    Window window_;
    AppState& state_;
    UserInterface& ui_;
    MapStrip* upperMap_ = nullptr;
    MapStrip* lowerMap_ = nullptr;
    SelectionDock* selectionDock_ = nullptr;
    DisassemblyDock* disassemblyDock_ = nullptr;
    ResultsDock* resultsDock_ = nullptr;
    // The pane whose matches the results panel lists: the active one.
    PaneSlot resultsSlot_ = PaneSlot::Upper;
    DifferencesDock* differencesDock_ = nullptr;
    QTimer* follow_ = nullptr;

    // What the panels last showed, so a refresh that changes nothing for
    // them does no work.
    struct Shown {
        const BufferPane* pane = nullptr;
        Address start = 0;
        Size length = 0;
        std::uint64_t changes = ~std::uint64_t{0};
        bool operator==(const Shown&) const = default;
    };
    Shown selectionShown_;
    Shown disassemblyShown_;
    // The alignment the differences panel lists: its change count and
    // whether it was stale.
    std::uint64_t differencesShown_ = ~std::uint64_t{0};
    bool differencesStale_ = false;
};

} // namespace tav
