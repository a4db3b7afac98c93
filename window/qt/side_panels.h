#pragma once
// The panels docked at the right of the panes (the inspector, the
// structure, the Selection, Disassembly, Results, scan and Differences
// panels), placed one way: a panel shown joins the first docked one that
// shows as a tab (else it takes the place alone), and the window grows by
// the place's width when it is first taken and shrinks back by as much when
// the last docked panel hides or floats off, so the panes keep the bytes
// per row they showed (a maximised or full-screen window keeps its size).

#include <QObject>

#include <vector>

class QDockWidget;
class QMainWindow;

namespace tav {

class SidePanels : public QObject {
    Q_OBJECT
public:
    explicit SidePanels(QMainWindow& window);

    // Docks panel at the right, hidden until it is shown. Floated off it
    // gives the window its width back; docked again it takes it anew.
    void add(QDockWidget* panel);
    // Shows and raises panel, tabbed with the first docked panel that shows.
    void show(QDockWidget* panel);
    void hide(QDockWidget* panel);
    // Makes a shown panel's tab the one in front of those tabbed with it.
    void bringToFront(QDockWidget* panel);

    // The width the docked panels take beside the panes, 0 when none shows docked.
    [[nodiscard]] int width() const;
    // How much the window grew for them, given back when they hide.
    [[nodiscard]] int growth() const { return growth_; }
    void setGrowth(int growth) { growth_ = growth; }

private:
    void widenFor(const QDockWidget* panel);
    void giveBackWidth();

    QMainWindow& window_;
    std::vector<QDockWidget*> panels_;
    int growth_ = 0;
};

} // namespace tav
