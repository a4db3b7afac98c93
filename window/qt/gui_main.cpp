#include "window/qt/gui_main.h"

#include "commands/dispatch.h"
#include "source/version.h"
#include "window/qt/display_resources.h"
#include "window/qt/main_window.h"
#include "window/qt/single_instance.h"
#include "window/qt/termination.h"
#include "source/terminal_text.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

namespace tav {

namespace {

[[nodiscard]] bool hasDisplay() {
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
    if (!hasDisplay()) {
        std::cerr << "tav: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                     "Run Tav on a desktop, or script it without one: tav --batch SCRIPT [FILE [FILE2]]\n";
        return 1;
    }
    // The toolkit sees the program's name alone: every other argument is a
    // file to open, and a file named like one of the toolkit's own options
    // ("-platform", "-style", "-reverse") must not change how it runs.
    int toolkitArgumentCount = argc > 0 ? 1 : 0;
    QApplication application(toolkitArgumentCount, argv);
    QApplication::setApplicationName(QStringLiteral("tav"));
    // On Wayland the window's app id, by which the desktop finds the entry's
    // name and icon for it; it is no longer the command's name.
    QGuiApplication::setDesktopFileName(QLatin1String(DESKTOP_ID));
    // A hidden main window is no reason to stop: the tray icon or a second
    // start brings it back.
    QApplication::setQuitOnLastWindowClosed(false);
    const DisplayResources& resources = displayResources();
    QApplication::setWindowIcon(resources.appIcon);

    const QString socketPath = instanceSocketPath();
    if (!socketPath.isEmpty()) {
        // The running copy has its own working folder: it is given the
        // files as absolute paths.
        std::vector<std::string> absoluteFiles;
        for (const std::string& file : files) {
            std::error_code error;
            const std::filesystem::path absolute = std::filesystem::absolute(file, error);
            absoluteFiles.push_back(error ? file : absolute.string());
        }
        const HandOver handOver =
            handOverToRunningCopy(socketPath, files.empty() ? SHOW_REQUEST : OPEN_REQUEST, absoluteFiles);
        if (handOver != HandOver::NoRunningCopy) {
            if (handOver == HandOver::NotHandled) {
                for (const std::string& file : files) {
                    std::cerr << "tav: the running copy is busy or did not answer; "
                              << escapedForTerminal(file) << " was not opened\n";
                }
            }
            return handOver == HandOver::Handled ? 0 : 1;
        }
    }

    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>(files);
    } catch (const std::exception&) {
        QMessageBox::critical(nullptr, QStringLiteral("Tav"), QStringLiteral("Cannot create main window!"));
        // The editor never ran: a failure to whatever started it.
        return 1;
    }
    // The program's exit status after Exit is 0, whatever the end code.
    window->setMainLoopQuitter([] { QCoreApplication::exit(0); });
    // Before the socket exists: once anything can find this copy, a
    // termination signal ends it through its shutdown (settings saved),
    // never through the signal's default action.
    quitEventLoopOnTermination();
    InstanceServer server([&window](int request, const std::vector<std::string>& handedOver) {
        return window->windowRequest(request, handedOver);
    });
    if (!socketPath.isEmpty() && !server.listen(socketPath)) {
        std::cerr << "tav: cannot listen at " << escapedForTerminal(socketPath.toStdString())
                  << "; later starts will not find this one\n";
    }
    window->show();
    QApplication::exec();
    window->shutdown();
    return 0;
}

} // namespace tav
