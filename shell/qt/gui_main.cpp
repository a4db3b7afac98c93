/*
 * Starts the desktop editor and stays in its event loop until it ends. First it makes sure there
 * is a display, then tries to pass the start on to a copy already running; only when there is none
 * does it build the main window, listen for later starts and run the loop.
 */
#include "shell/qt/gui_main.h"

#include "shell/command_ids.h"
#include "shell/qt/display_resources.h"
#include "shell/qt/main_window.h"
#include "shell/qt/single_instance.h"
#include "shell/qt/termination.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

namespace tav {

namespace {

[[nodiscard]] bool hasDisplay() {
    // A variable that is set but empty does not count.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

int guiMain(int argc, char** argv, const std::vector<std::string>& files) {
    // Asked before QApplication exists, because Qt ends the process itself when it cannot reach a
    // display.
    if (!hasDisplay()) {
        std::cerr << "tav: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                     "Run Tav on a desktop, or script it without one: tav --batch SCRIPT [FILE [FILE2]]\n";
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tav"));
    // A hidden main window is no reason to stop: the tray icon or a second
    // start brings it back.
    QApplication::setQuitOnLastWindowClosed(false);
    const DisplayResources& resources = displayResources();
    QApplication::setWindowIcon(resources.appIcon);

    const QString socketPath = instanceSocketPath();
    if (!socketPath.isEmpty()) {
        switch (handOverToRunningCopy(socketPath, SHOW_REQUEST)) {
        case HandOver::Handled:
            return 0;
        // Ends here too, but with status 1: a window opens only when no copy is running.
        case HandOver::NotHandled:
            return 1;
        case HandOver::NoRunningCopy:
            break;
        }
    }

    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>(files);
    } catch (const std::exception&) {
        QMessageBox::critical(nullptr, QStringLiteral("Tav"), QStringLiteral("Cannot create main window!"));
        return 1;
    }
    // The program's exit status after Exit is 0, whatever the end code.
    window->setMainLoopQuitter([] { QCoreApplication::exit(0); });
    // Declared after window, so it is destroyed first and its callback, which holds window by
    // reference, cannot outlive it.
    InstanceServer server([&window](int request) { return window->userNotifyRequest(request); });
    if (!socketPath.isEmpty() && !server.listen(socketPath)) {
        std::cerr << "tav: cannot listen at " << socketPath.toStdString()
                  << "; later starts will not find this one\n";
    }
    quitEventLoopOnTermination();
    window->show();
    QApplication::exec();
    // Runs once the loop has ended, while the window object still exists.
    window->shutdown();
    return 0;
}

} // namespace tav
