#pragma once
// While a modal dialog or message box runs, the window that opened it
// loses the keyboard; once it closes the window is made active again and
// the widget that had the keys gets them back (a window system does not
// always do so, and then the pane takes no keys until clicked).

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace tav {

class FocusReturn {
public:
    explicit FocusReturn(QWidget& window) : window_(&window), focus_(QApplication::focusWidget()) {}
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;
    ~FocusReturn() {
        if (window_ == nullptr || !window_->isVisible()) {
            return;
        }
        window_->activateWindow();
        if (focus_ != nullptr && focus_->window() == window_) {
            focus_->setFocus(Qt::ActiveWindowFocusReason);
        }
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

} // namespace tav
