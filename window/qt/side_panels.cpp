#include "window/qt/side_panels.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace tav {

SidePanels::SidePanels(QMainWindow& window) : QObject(&window), window_(window) {}

void SidePanels::add(QDockWidget* panel) {
    panels_.push_back(panel);
    window_.addDockWidget(Qt::RightDockWidgetArea, panel);
    panel->hide();
    connect(panel, &QDockWidget::topLevelChanged, this, [this, panel](bool floating) {
        if (!panel->isVisible()) {
            return;
        }
        if (floating) {
            giveBackWidth();
        } else {
            widenFor(panel);
        }
    });
}

void SidePanels::show(QDockWidget* panel) {
    if (panel->isHidden() && !panel->isFloating()) {
        for (QDockWidget* other : panels_) {
            if (other != panel && !other->isHidden() && !other->isFloating()) {
                window_.tabifyDockWidget(other, panel);
                break;
            }
        }
    }
    panel->setVisible(true);
    bringToFront(panel);
    widenFor(panel);
}

void SidePanels::bringToFront(QDockWidget* panel) {
    // The window makes a tabbed panel's tab the current one when the panel
    // rises above its siblings, and raise() does nothing to a panel that is
    // above them already: one raised before, whose tab the user has since
    // left for another, would stay behind it. Lowered first, it rises.
    if (!panel->isFloating()) {
        panel->lower();
    }
    panel->raise();
}

void SidePanels::hide(QDockWidget* panel) {
    panel->setVisible(false);
    giveBackWidth();
}

int SidePanels::width() const {
    // The panels share the place at the right (tabbed, or one above the
    // other): the widest docked one is what they take.
    int widest = 0;
    for (const QDockWidget* panel : panels_) {
        if (!panel->isVisibleTo(&window_) || panel->isFloating()) {
            continue;
        }
        widest = std::max(widest, window_.isVisible() ? panel->width() : panel->sizeHint().width());
    }
    if (widest == 0) {
        return 0;
    }
    return widest + window_.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &window_);
}

void SidePanels::widenFor(const QDockWidget* panel) {
    if (!window_.isVisible() || window_.isMaximized() || window_.isFullScreen() || panel->isFloating() ||
        growth_ > 0) {
        return;
    }
    // A panel may not be narrower than its contents allow, whatever it hints.
    const int panelWidth = std::max(panel->sizeHint().width(), panel->minimumSizeHint().width());
    int newWidth = window_.width() + panelWidth +
                   window_.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &window_);
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        newWidth = std::min(newWidth, screen->availableGeometry().width());
    }
    growth_ = std::max(0, newWidth - window_.width());
    window_.resize(newWidth, window_.height());
}

void SidePanels::giveBackWidth() {
    // While another panel shows docked the place stays taken.
    if (width() > 0) {
        return;
    }
    if (growth_ > 0 && !window_.isMaximized() && !window_.isFullScreen()) {
        // Once the layout has let the hidden panel go: until then its
        // minimum width would hold the window wide.
        const int width = std::max(window_.minimumWidth(), window_.width() - growth_);
        QTimer::singleShot(0, this, [this, width] {
            if (this->width() == 0) {
                window_.resize(width, window_.height());
            }
        });
    }
    growth_ = 0;
}

} // namespace tav
