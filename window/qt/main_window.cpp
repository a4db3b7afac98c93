#include "window/qt/list_dialog.h"
#include "window/qt/main_window.h"

#include "commands/color_scheme.h"
#include "commands/command_box.h"
#include "commands/commands.h"
#include "commands/context_menu.h"
#include "commands/inspector_commands.h"
#include "commands/dispatch.h"
#include "commands/menu_state.h"
#include "commands/pane_link.h"
#include "commands/pane_operations.h"
#include "commands/scan_commands.h"
#include "commands/shell_commands.h"
#include "commands/named_bookmarks.h"
#include "window/qt/about_box.h"
#include "window/qt/bookmarks_dialog.h"
#include "window/qt/display_resources.h"
#include "window/qt/display_rotation.h"
#include "window/qt/focus_return.h"
#include "window/qt/inspector_dock.h"
#include "window/qt/structure_dock.h"
#include "window/qt/main_menus.h"
#include "window/qt/map_strip.h"
#include "window/qt/progress_row.h"
#include "window/qt/selection_dock.h"
#include "window/qt/differences_dock.h"
#include "window/qt/disassembly_dock.h"
#include "window/qt/side_views.h"
#include "window/qt/results_dock.h"
#include "window/qt/scan_dock.h"
#include "window/qt/side_panels.h"
#include "window/qt/static_controls.h"
#include "window/qt/work_runner.h"
#include "commands/status.h"
#include "source/terminal_text.h"

#include <QAction>
#include <QInputDialog>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <iostream>
#include <memory>

namespace tav {

QString controlName(Control control) {
    switch (control) {
    case Control::UpperTitle:
        return QStringLiteral("upperTitle");
    case Control::LowerTitle:
        return QStringLiteral("lowerTitle");
    case Control::PositionField:
        return QStringLiteral("positionField");
    case Control::SizeField:
        return QStringLiteral("sizeField");
    case Control::ValueField:
        return QStringLiteral("valueField");
    case Control::UpperPane:
        return QStringLiteral("upperPane");
    case Control::LowerPane:
        return QStringLiteral("lowerPane");
    case Control::TopLineLeft:
        return QStringLiteral("topLineLeft");
    case Control::TopLineRight:
        return QStringLiteral("topLineRight");
    case Control::PrimaryLine:
        return QStringLiteral("primaryLine");
    case Control::SecondaryLine:
        return QStringLiteral("secondaryLine");
    case Control::AccentLine:
        return QStringLiteral("accentLine");
    case Control::InputLine:
        return QStringLiteral("inputLine");
    case Control::StatusLine:
        return QStringLiteral("statusLine");
    case Control::InputBox:
        return QStringLiteral("inputBox");
    }
    return {};
}

namespace {

// The window's controls are measured in units of its font: a quarter of
// the average character width across, an eighth of the font height down.
// Their thicknesses come from there.
struct FontUnits {
    int baseWidth = 0;
    int baseHeight = 0;

    [[nodiscard]] int across(int units) const { return std::max(1, (units * baseWidth + 2) / 4); }
    [[nodiscard]] int down(int units) const { return std::max(1, (units * baseHeight + 4) / 8); }
};

FontUnits fontUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return FontUnits{(metrics.horizontalAdvance(alphabet) / 26 + 1) / 2, metrics.height()};
}

constexpr int LINE_UNITS = 2;      // every separator line
constexpr int TITLE_UNITS = 10;    // the pane titles
constexpr int FIELD_UNITS = 9;     // the status fields
constexpr int ROWS_AT_START = 16;  // rows of the primary pane when the panes share the height
constexpr int BYTES_AT_START = 16; // bytes per row of the first window

[[nodiscard]] QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

[[nodiscard]] QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

[[nodiscard]] QMessageBox::StandardButtons boxButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

} // namespace

MainWindow::MainWindow(const std::vector<std::string>& files, MainWindowPlaces places, QWidget* parent)
    : QMainWindow(parent), places_(std::move(places)) {
    // A second start finds the running copy by its socket, but the title
    // stays the program's name.
    setWindowTitle(QStringLiteral("Tav"));
    setWindowIcon(displayResources().appIcon);
    createControls();
    createMenus();
    createTrayIcon();
    sidePanels_ = new SidePanels(*this);
    createInspector();
    createStructure();
    sideViews_ =
        new SideViews({this, client_, sidePanels_, [this](PaneSlot slot) { return paneWidget(slot); },
                       [this](Command command) { return runCommand(command); }},
                      state_, *this);
    createScanPanel();
    const std::vector<OpenFailure> failures = initialiseApp(state_, *this, files, places_.startup);
    for (const OpenFailure& failure : failures) {
        std::cerr << "tav: cannot open " << escapedForTerminal(failure.path) << ": "
                  << escapedForTerminal(failure.reason) << '\n';
    }
    upperPaneWidget_->setFocus(Qt::OtherFocusReason);
    resizeToShowSixteenBytes();
    layoutMainWindow();
}

MainWindow::~MainWindow() {
    shutdown();
    // The pane widgets refer to the buffers in state_, which goes before the
    // widget tree does.
    delete client_;
    client_ = nullptr;
}

void MainWindow::shutdown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    shutdownApp(state_, *this, places_.startup.settings);
    if (trayIcon_ != nullptr) {
        trayIcon_->hide();
        delete trayIcon_;
        trayIcon_ = nullptr;
    }
    state_.upperPane.close();
    state_.lowerPane.close();
}

void MainWindow::createControls() {
    client_ = new QWidget(this);
    setCentralWidget(client_);
    client_->installEventFilter(this);
    const FontUnits units = fontUnitsOf(client_->font());
    const DisplayResources& resources = displayResources();
    const int iconPixels = 32;
    const PaneLook look{resources.normalFont, resources.zoomFont,
                        resources.appIcon.pixmap(iconPixels, iconPixels)};

    auto horizontalLine = [&](Control control, QColor solid = QColor()) {
        auto* line = new SeparatorLine(controlName(control), client_, solid);
        line->setFixedHeight(units.down(LINE_UNITS));
        return line;
    };
    auto verticalLine = [&](Control control) {
        auto* line = new SeparatorLine(controlName(control), client_);
        line->setFixedWidth(units.across(LINE_UNITS));
        return line;
    };
    // A click on a title or a status field is its command.
    auto label = [&](Control control, const char* text, int heightUnits, Command click) {
        auto* field = new GradientLabel(controlName(control), QString::fromUtf8(text), client_);
        field->setFixedHeight(units.down(heightUnits));
        connect(field, &GradientLabel::clicked, this, [this, click] { runCommand(click); });
        return field;
    };

    topLineLeft_ = horizontalLine(Control::TopLineLeft);
    topLineRight_ = horizontalLine(Control::TopLineRight);
    upperTitle_ = label(Control::UpperTitle, "noname", TITLE_UNITS, Command::ActivateUpperPane);
    lowerTitle_ = label(Control::LowerTitle, "noname", TITLE_UNITS, Command::ActivateLowerPane);
    for (GradientLabel* paneTitle : {upperTitle_, lowerTitle_}) {
        paneTitle->setToolTip(QStringLiteral("Click to make this the main pane"));
    }
    primaryLine_ = verticalLine(Control::PrimaryLine);
    secondaryLine_ = verticalLine(Control::SecondaryLine);
    positionField_ = label(Control::PositionField, "UP", FIELD_UNITS, Command::SwitchPaneLayout);
    sizeField_ = label(Control::SizeField, "1  2  4", FIELD_UNITS, Command::CycleWordSize);
    valueField_ = label(Control::ValueField, "HEX  DEC  OCT  BIN", FIELD_UNITS, Command::CycleNumberBase);
    modeField_ = new QLabel(sizeField_);
    modeField_->setObjectName(QStringLiteral("typingMode"));
    modeField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    modeField_->setAttribute(Qt::WA_TransparentForMouseEvents); // a click is the size field's
    modeField_->setForegroundRole(QPalette::HighlightedText);
    modeField_->setToolTip(QStringLiteral("OVR: typing overwrites; INS: typing inserts (the Insert key)"));
    positionField_->setToolTip(QStringLiteral("Where the selection starts. Click to show one pane or both"));
    sizeField_->setToolTip(
        QStringLiteral("The selection's length, or the size. Click for the word size: 1, 2 or 4 bytes"));
    valueField_->setToolTip(
        QStringLiteral("The value of the selected bytes. Click for the base: hex, decimal, octal, binary"));
    upperPaneWidget_ =
        new PaneWidget(state_.paneContext(state_.upperPane), state_.upperPane, *this, look, client_);
    upperPaneWidget_->setObjectName(controlName(Control::UpperPane));
    lowerPaneWidget_ =
        new PaneWidget(state_.paneContext(state_.lowerPane), state_.lowerPane, *this, look, client_);
    lowerPaneWidget_->setObjectName(controlName(Control::LowerPane));
    accentLine_ = horizontalLine(Control::AccentLine, resources.accentColor);
    inputLine_ = horizontalLine(Control::InputLine);
    statusLine_ = horizontalLine(Control::StatusLine);
    progressRow_ = new ProgressRow(client_);
    progressRow_->setFixedHeight(units.down(FIELD_UNITS));
    workRunner_ = new WorkRunner(*this, *progressRow_);
    state_.activePane = &state_.upperPane;

    inputBox_ = new QComboBox(client_);
    inputBox_->setObjectName(controlName(Control::InputBox));
    inputBox_->setEditable(true);
    inputBox_->setFrame(false);
    // The list is the command box: nothing is added or completed behind the
    // command logic's back.
    inputBox_->setInsertPolicy(QComboBox::NoInsert);
    inputBox_->setCompleter(nullptr);
    inputBox_->setDuplicatesEnabled(true);
    inputBox_->lineEdit()->setMaxLength(static_cast<int>(LAST_INPUT_CAPACITY));
    inputBox_->setFixedHeight(inputBox_->sizeHint().height());
    connect(inputBox_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { typedText_ = text; });
    // The field takes no character past its length, a paste is cut there:
    // say so while it is full, so a pattern is never cut unseen.
    connect(inputBox_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        const bool full = text.size() >= inputBox_->lineEdit()->maxLength();
        const QString note = full ? QStringLiteral("The input box is full: it holds %1 characters, and what "
                                                   "went past them was left out.")
                                        .arg(inputBox_->lineEdit()->maxLength())
                                  : QString();
        if (inputBox_->toolTip() == note) {
            return;
        }
        inputBox_->setToolTip(note);
        if (full && inputBox_->isVisible()) {
            QToolTip::showText(inputBox_->mapToGlobal(QPoint(0, inputBox_->height())), note, inputBox_);
        }
    });
    connect(inputBox_, &QComboBox::activated, this, &MainWindow::inputBoxActivated);
    // Enter in the edit field is Find; the filter takes it before the field
    // and the box (which would report it twice, or as a pick of an equal item).
    // The box holds the focus for its field and hands keys to it without
    // passing them through the field's filters, so the box is watched too.
    inputEdit_ = inputBox_->lineEdit();
    inputEdit_->installEventFilter(this);
    inputBox_->installEventFilter(this);
    setTabOrder(upperPaneWidget_, lowerPaneWidget_);
    setTabOrder(lowerPaneWidget_, inputBox_);
}

void MainWindow::createMenus() {
    const CommandSink sink = [this](Command command) { runCommand(command); };
    const MenuStateSource states = [this] { return updateMenuState(state_, *this); };
    buildMenuBar(*menuBar(), sink, states);

    // The up-down control at the bar's right end: down is Find next, up
    // goes back to the start of the buffer.
    auto* corner = new QWidget(menuBar());
    corner->setObjectName(QStringLiteral("upDown"));
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    upButton_ = new QToolButton(corner);
    upButton_->setArrowType(Qt::UpArrow);
    upButton_->setAutoRaise(true);
    upButton_->setFocusPolicy(Qt::NoFocus);
    upButton_->setToolTip(QStringLiteral("Find previous"));
    // Greyed until a search has run: there is nothing to find again before.
    upButton_->setEnabled(false);
    downButton_ = new QToolButton(corner);
    downButton_->setArrowType(Qt::DownArrow);
    downButton_->setAutoRaise(true);
    downButton_->setFocusPolicy(Qt::NoFocus);
    downButton_->setToolTip(QStringLiteral("Find next"));
    noteLabel_ = new QLabel(corner);
    noteLabel_->setObjectName(QStringLiteral("statusNote"));
    noteLabel_->setContentsMargins(0, 0, 8, 0);
    noteLabel_->hide();
    layout->addWidget(noteLabel_);
    layout->addWidget(upButton_);
    layout->addWidget(downButton_);
    connect(upButton_, &QToolButton::clicked, this, [this] { upDownChange(state_, *this, -1); });
    connect(downButton_, &QToolButton::clicked, this, [this] { upDownChange(state_, *this, 1); });
    menuBar()->setCornerWidget(corner, Qt::TopRightCorner);

    // Keys of commands that have no menu item of their own.
    addWindowKeys(*this, sink);
}

void MainWindow::createTrayIcon() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    trayIcon_ = new QSystemTrayIcon(displayResources().appIcon, this);
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            windowRequest(SHOW_REQUEST);
        }
    });
    trayIcon_->show();
}

void MainWindow::createInspector() {
    inspectorDock_ = new InspectorDock(displayResources().normalFont, this);
    sidePanels_->add(inspectorDock_);
    // The value is for the place the rows were read at, taken now; it is
    // written once the editor has closed, so that a refusal's message box
    // never opens inside the table's own commit.
    connect(inspectorDock_, &InspectorDock::rowEdited, this, [this](int row, const QString& text) {
        const InspectorTarget target = inspectorTarget(state_);
        const std::string value = text.toStdString();
        QMetaObject::invokeMethod(
            this,
            [this, target, row, value] {
                editInspectorRow(state_, *this, target, static_cast<std::size_t>(row), value);
            },
            Qt::QueuedConnection);
    });
    connect(inspectorDock_, &InspectorDock::closeRequested, this, [this] {
        if (state_.inspectorShown) {
            runCommand(Command::Inspector);
        }
    });
}

void MainWindow::createStructure() {
    structureDock_ = new StructureDock(displayResources().normalFont, this);
    sidePanels_->add(structureDock_);
    connect(structureDock_, &StructureDock::fieldPicked, this, [this](const StructureNode* node) {
        if (!state_.workRunning) {
            selectStructureField(state_, *this, *node, structureDock_->reading().base);
        }
    });
    // As in the inspector, the value is written once the editor has closed;
    // the tree is then read anew.
    connect(structureDock_, &StructureDock::fieldEdited, this,
            [this](const StructureNode* node, const QString& text) {
                const auto edit = structureEditOf(*node, structureDock_->reading().base);
                if (!edit) {
                    return;
                }
                const std::string value = text.toStdString();
                QMetaObject::invokeMethod(
                    this, [this, edit, value] { editStructureField(state_, *this, *edit, value); },
                    Qt::QueuedConnection);
            });
    connect(structureDock_, &StructureDock::shownFieldsChanged, this, [this] { shadeStructureFields(); });
    connect(structureDock_, &StructureDock::closeRequested, this, [this] {
        if (state_.structureShown) {
            runCommand(Command::Structure);
        }
    });
}

void MainWindow::resizeToShowSixteenBytes() {
    const MainThicknesses thickness = thicknesses();
    const int paneWidth =
        upperPaneWidget_->clientWidthFor(BYTES_AT_START) + upperPaneWidget_->scrollBar()->sizeHint().width();
    const int rowHeight = upperPaneWidget_->rowHeight();
    const int clientWidth = thickness.lineWidth + paneWidth + (state_.mapShown ? MapStrip::STRIP_WIDTH : 0);
    // Room for ROWS_AT_START rows in the primary pane when the panes share
    // the height (twice that when it takes the height).
    const int clientHeight = 2 * (ROWS_AT_START * rowHeight + 3 * thickness.lineHeight +
                                  thickness.titleHeight - 2 + thickness.fieldHeight / 2);
    int width = clientWidth;
    // Panels shown from the start widen the window by their width, which
    // hiding them gives back.
    int widthWithInspector = clientWidth + sidePanels_->width();
    int height = clientHeight + menuBar()->sizeHint().height();
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        const QRect available = screen->availableGeometry();
        width = std::min(width, available.width());
        widthWithInspector = std::min(widthWithInspector, available.width());
        height = std::min(height, available.height());
    }
    sidePanels_->setGrowth(widthWithInspector - width);
    resize(widthWithInspector, height);
}

QWidget* MainWindow::control(Control control) const {
    switch (control) {
    case Control::UpperTitle:
        return upperTitle_;
    case Control::LowerTitle:
        return lowerTitle_;
    case Control::PositionField:
        return positionField_;
    case Control::SizeField:
        return sizeField_;
    case Control::ValueField:
        return valueField_;
    case Control::UpperPane:
        return upperPaneWidget_;
    case Control::LowerPane:
        return lowerPaneWidget_;
    case Control::TopLineLeft:
        return topLineLeft_;
    case Control::TopLineRight:
        return topLineRight_;
    case Control::PrimaryLine:
        return primaryLine_;
    case Control::SecondaryLine:
        return secondaryLine_;
    case Control::AccentLine:
        return accentLine_;
    case Control::InputLine:
        return inputLine_;
    case Control::StatusLine:
        return statusLine_;
    case Control::InputBox:
        return inputBox_;
    }
    return nullptr;
}

PaneWidget* MainWindow::paneWidget(PaneSlot slot) const {
    return slot == PaneSlot::Upper ? upperPaneWidget_ : lowerPaneWidget_;
}

PaneWidget* MainWindow::paneWidgetOf(const BufferPane& pane) const {
    return &pane == &state_.upperPane ? upperPaneWidget_ : lowerPaneWidget_;
}

GradientLabel* MainWindow::title(PaneSlot slot) const {
    return slot == PaneSlot::Upper ? upperTitle_ : lowerTitle_;
}

MainThicknesses MainWindow::thicknesses() const {
    return MainThicknesses{accentLine_->height(), upperTitle_->height(), primaryLine_->width(),
                           positionField_->height(), inputBox_->height()};
}

int MainWindow::runCommand(Command command) {
    if (state_.workRunning && (command == Command::Close || command == Command::Exit)) {
        commandAfterWork_ = command;
        workRunner_->cancel();
        return 0;
    }
    const int handled = dispatchCommand(state_, *this, command);
    // A command that moved the active pane moves the other with it.
    if (followLinkedPane(state_, *state_.activePane)) {
        repaintPanes();
    }
    return handled;
}

int MainWindow::windowRequest(int request, const std::vector<std::string>& files) {
    if (request != OPEN_REQUEST || files.empty()) {
        return tav::windowRequest(*this, request);
    }
    if (files.size() > 2 || state_.workRunning || openingHandedOver_ ||
        QApplication::activeModalWidget() != nullptr) {
        return 0;
    }
    // The pane the user worked in, before showing the window moves the focus.
    const PaneSlot active = state_.slotOf(*state_.activePane);
    showWindows();
    // The answer goes back first: the second start need not wait while the
    // user answers the question about unsaved patches.
    openingHandedOver_ = true;
    QTimer::singleShot(0, this, [this, files, active] {
        openHandedOverFiles(state_, *this, files, active);
        openingHandedOver_ = false;
    });
    return 1;
}

QMenu* MainWindow::createContextMenu() {
    const CommandSink sink = [this](Command command) { runCommand(command); };
    const MenuStateSource states = [this] { return updateMenuState(state_, *this); };
    QMenu* menu = buildPopupMenu(contextMenuEntries(state_), this, sink, states);
    addNamedBookmarkItems(*menu);
    return menu;
}

void MainWindow::addNamedBookmarkItems(QMenu& menu) {
    // The named bookmarks of the active pane: Add..., each one (a jump to
    // it), and Edit... for their names and colours.
    // Beside the numbered bookmarks' submenu.
    auto* named = new QMenu(tr("Named &Bookmarks"), &menu);
    named->setObjectName(QStringLiteral("namedBookmarks"));
    const QList<QAction*> items = menu.actions();
    QAction* after = nullptr;
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        if (items[i]->menu() != nullptr &&
            QString(items[i]->text()).remove(QLatin1Char('&')).startsWith(QStringLiteral("Bookmark"))) {
            after = items[i + 1];
        }
    }
    if (after != nullptr) {
        menu.insertMenu(after, named);
    } else {
        menu.addMenu(named);
    }
    QAction* add = named->addAction(tr("&Add..."));
    connect(add, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, tr("Bookmark"), tr("Name of the bookmark:"),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok && !name.trimmed().isEmpty()) {
            addNamedBookmark(state_, *this, name.trimmed().toStdString());
        }
    });
    const auto& bookmarks = state_.namedBookmarks(*state_.activePane);
    if (!bookmarks.empty()) {
        named->addSeparator();
    }
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        QAction* jump = named->addAction(QString::fromStdString(namedBookmarkMenuText(bookmarks[i])));
        QPixmap swatch(12, 12);
        swatch.fill(QColor(static_cast<int>((bookmarks[i].colour >> 16) & 0xFF),
                           static_cast<int>((bookmarks[i].colour >> 8) & 0xFF),
                           static_cast<int>(bookmarks[i].colour & 0xFF)));
        jump->setIcon(QIcon(swatch));
        connect(jump, &QAction::triggered, this, [this, i] { jumpToNamedBookmark(state_, *this, i); });
    }
    named->addSeparator();
    QAction* edit = named->addAction(tr("&Edit..."));
    edit->setEnabled(!bookmarks.empty());
    connect(edit, &QAction::triggered, this, [this] {
        BookmarksDialog dialog(state_, *state_.activePane, this);
        dialog.exec();
        refreshStatus();
    });
}

void MainWindow::inputBoxActivated(int index) {
    const QString typed = typedText_;
    // The combo box also "picks" an item when the typed text ends up equal
    // to one (Enter, or leaving the field): that is no pick from the list.
    if (index >= 0 && typed.compare(inputBox_->itemText(index), Qt::CaseInsensitive) == 0) {
        typedText_ = inputBox_->lineEdit()->text();
        return;
    }
    commandBoxSelectionChange(state_, *this, index, typed.toStdU16String());
    typedText_ = inputBox_->lineEdit()->text();
}

// The input box ---------------------------------------------------------

std::u16string MainWindow::inputEditText() const {
    return inputBox_->lineEdit()->text().toStdU16String();
}

void MainWindow::setInputEditText(const std::u16string& text) {
    const QString value = QString::fromStdU16String(text);
    inputBox_->lineEdit()->setText(value);
    typedText_ = inputBox_->lineEdit()->text();
}

void MainWindow::insertInputItem(int index, const std::u16string& text) {
    // Adding to the list never changes what the edit field shows.
    const QString edit = inputBox_->lineEdit()->text();
    const QSignalBlocker blocker(inputBox_);
    inputBox_->insertItem(std::clamp(index, 0, inputBox_->count()), QString::fromStdU16String(text));
    inputBox_->lineEdit()->setText(edit);
}

bool MainWindow::deleteInputItem(int index) {
    if (index < 0 || index >= inputBox_->count()) {
        return false;
    }
    const QString edit = inputBox_->lineEdit()->text();
    const QSignalBlocker blocker(inputBox_);
    inputBox_->removeItem(index);
    inputBox_->lineEdit()->setText(edit);
    return true;
}

int MainWindow::inputItemCount() const {
    return inputBox_->count();
}

std::u16string MainWindow::inputItemText(int index) const {
    if (index < 0 || index >= inputBox_->count()) {
        return {};
    }
    return inputBox_->itemText(index).toStdU16String();
}

void MainWindow::selectInputItem(int index) {
    const QSignalBlocker blocker(inputBox_);
    inputBox_->setCurrentIndex(index);
    if (index >= 0 && index < inputBox_->count()) {
        inputBox_->lineEdit()->setText(inputBox_->itemText(index));
    }
    typedText_ = inputBox_->lineEdit()->text();
}

void MainWindow::focusInputBox() {
    inputBox_->setFocus(Qt::OtherFocusReason);
    // Typing replaces what was left there; Enter searches for it as it is.
    inputBox_->lineEdit()->selectAll();
}

// Messages and dialogs ---------------------------------------------------

MessageAnswer MainWindow::showMessage(const MessageRequest& message) {
    bool checked = false;
    return askInMessageBox(message, std::string(), checked);
}

MessageAnswer MainWindow::showMessageWithCheckBox(const MessageRequest& message, const std::string& checkBox,
                                                  bool& checked) {
    return askInMessageBox(message, checkBox, checked);
}

MessageAnswer MainWindow::askInMessageBox(const MessageRequest& message, const std::string& checkBox,
                                          bool& checked) {
    checked = false;
    if (messageResponder_) {
        return messageResponder_(message);
    }
    const FocusReturn focusReturn(*this);
    QMessageBox box(boxIcon(message.icon), QStringLiteral("Tav"), toQString(message.text),
                    boxButtons(message.buttons), isVisible() ? this : nullptr);
    if (!message.detail.empty()) {
        box.setInformativeText(toQString(message.detail));
    }
    if (!checkBox.empty()) {
        box.setCheckBox(new QCheckBox(toQString(checkBox), &box));
    }
    const int pressed = box.exec();
    checked = box.checkBox() != nullptr && box.checkBox()->isChecked();
    switch (pressed) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    default:
        break;
    }
    // Closed without a button: the safest answer the box offers.
    switch (message.buttons) {
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return MessageAnswer::Ok;
}

ListAnswer MainWindow::showList(const ListRequest& request) {
    const FocusReturn focusReturn(*this);
    ListDialog dialog(request, this);
    return dialog.run();
}

std::optional<std::string> MainWindow::askText(const TextRequest& request) {
    const FocusReturn focusReturn(*this);
    QInputDialog dialog(this);
    dialog.setWindowTitle(toQString(request.title));
    dialog.setLabelText(toQString(request.prompt));
    dialog.setTextValue(toQString(request.text));
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue().toStdString();
}

void MainWindow::showAbout() {
    const FocusReturn focusReturn(*this);
    AboutBox box(this);
    box.exec();
}

// Layout, titles and status ----------------------------------------------

void MainWindow::layoutMainWindow() {
    // A resize while the controls are still being made places nothing; the
    // layout at the end of the start-up places everything.
    if (client_ == nullptr || inputBox_ == nullptr || upperPaneWidget_ == nullptr ||
        lowerPaneWidget_ == nullptr) {
        return;
    }
    const MainLayout layout =
        layoutMainRectangles(client_->width(), client_->height(), thicknesses(),
                             state_.settings.showInput != 0, state_.settings.viewMode, positionFieldWidth_);
    auto place = [](QWidget* widget, const Rect& rect) {
        widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    };
    place(topLineLeft_, layout.topLineLeft);
    place(topLineRight_, layout.topLineRight);
    place(upperTitle_, layout.upperTitle);
    place(lowerTitle_, layout.lowerTitle);
    place(primaryLine_, layout.primaryLine);
    place(accentLine_, layout.accentLine);
    auto beside = [this](PaneSlot slot, const Rect& room) {
        return sideViews_ != nullptr ? sideViews_->placeMap(slot, room) : room;
    };
    place(paneWidget(state_.primaryPane), beside(state_.primaryPane, layout.primaryPane));
    place(statusLine_, layout.statusLine);
    place(positionField_, layout.positionField);
    place(valueField_, layout.valueField);
    place(sizeField_, layout.sizeField);
    fitTypingMode();
    place(secondaryLine_, layout.secondaryLine);
    place(paneWidget(state_.secondaryPane), beside(state_.secondaryPane, layout.secondaryPane));
    place(inputLine_, layout.inputLine);
    place(inputBox_, layout.inputBox);
    // The progress row covers the three status fields.
    const int rowLeft = std::min({layout.positionField.left, layout.valueField.left, layout.sizeField.left});
    const int rowRight = std::max({layout.positionField.left + layout.positionField.width,
                                   layout.valueField.left + layout.valueField.width,
                                   layout.sizeField.left + layout.sizeField.width});
    place(progressRow_,
          Rect{rowLeft, layout.positionField.top, rowRight - rowLeft, layout.positionField.height});
    inputLine_->setVisible(layout.inputVisible);
    inputBox_->setVisible(layout.inputVisible);
    // The title of the pane in the main area stands out by its light text.
    upperTitle_->setHighlightedText(state_.primaryPane == PaneSlot::Upper);
    lowerTitle_->setHighlightedText(state_.primaryPane == PaneSlot::Lower);
    for (QWidget* redrawn : {static_cast<QWidget*>(upperTitle_), static_cast<QWidget*>(lowerTitle_),
                             static_cast<QWidget*>(primaryLine_), static_cast<QWidget*>(secondaryLine_)}) {
        redrawn->update();
    }
}

void MainWindow::setPaneTitle(PaneSlot pane, const std::string& text) {
    title(pane)->setText(toQString(text));
    showWindowTitle();
}

void MainWindow::showWindowTitle() {
    // "ls — Tav", "*ls — Tav" while it has patches: the active buffer's
    // name as its pane's title shows it.
    const BufferPane& active = *state_.activePane;
    const QString name = title(state_.slotOf(active))->text();
    setWindowTitle((active.hasPatches() ? QStringLiteral("*") : QString()) + name +
                   QStringLiteral(" \u2014 Tav"));
}

void MainWindow::setStatusTexts(const std::string& position, const std::string& size,
                                const std::string& value) {
    showWindowTitle();
    // Every change of state comes through here: the up arrow follows too.
    upButton_->setEnabled(state_.searchRan);
    positionText_ = position;
    showPositionField();
    sizeField_->setText(toQString(size));
    valueField_->setText(toQString(value));
}

void MainWindow::setMappingText(const std::string& text) {
    mappingText_ = text;
    showPositionField();
}

void MainWindow::setStatusNote(const std::string& text) {
    if (text != statusNote_) {
        statusNote_ = text;
        noteLabel_->setText(toQString(text));
        noteLabel_->setVisible(!text.empty());
    }
}

void MainWindow::setTypingMode(const std::string& text) {
    modeField_->setText(toQString(text));
    fitTypingMode();
}

void MainWindow::fitTypingMode() {
    // The mode stands at the size field's right end, in the field's text
    // colour; the size is centred in what is left, so a long size ("147.80
    // KB" in a narrow window) never runs under it.
    constexpr int GAP = 4;
    const int room = modeField_->text().isEmpty()
                         ? 0
                         : modeField_->fontMetrics().horizontalAdvance(modeField_->text()) + 2 * GAP;
    const int width = std::min(room, sizeField_->width());
    modeField_->setGeometry(sizeField_->width() - width, 0, std::max(0, width - GAP), sizeField_->height());
    sizeField_->setContentsMargins(0, 0, width, 0);
}

void MainWindow::refuse(const std::string& text, const std::string& why) {
    showMessage({text, why, MessageButtons::Ok, MessageIcon::Error});
}

void MainWindow::showPositionField() {
    std::string shown = positionText_;
    if (!mappingText_.empty()) {
        shown += "  " + mappingText_;
    }
    positionField_->setText(toQString(shown));
    // The field widens for a long mapping name, in steps of a few
    // characters so that the row does not twitch with every move.
    const QFontMetrics metrics(positionField_->font());
    const int step = 4 * std::max(1, metrics.averageCharWidth());
    const int needed = metrics.horizontalAdvance(toQString(shown)) + step;
    const int wanted = (needed + step - 1) / step * step;
    if (wanted != positionFieldWidth_) {
        positionFieldWidth_ = wanted;
        layoutMainWindow();
    }
}

void MainWindow::repaintPanes() {
    upperPaneWidget_->update();
    lowerPaneWidget_->update();
}

void MainWindow::shadeStructureFields() {
    // The fields are those of the active buffer; the other pane shows none.
    std::vector<FieldShade> shades;
    if (state_.structureShown) {
        shades = structureDock_->shownFields();
    }
    PaneWidget* active = paneWidgetOf(*state_.activePane);
    PaneWidget* other = active == upperPaneWidget_ ? lowerPaneWidget_ : upperPaneWidget_;
    if (!other->fieldShades().empty()) {
        other->setFieldShades({});
    }
    active->setFieldShades(std::move(shades));
}

void MainWindow::refreshStructure() {
    if (structureDock_->isVisible()) {
        structureDock_->refresh(state_);
    }
}

void MainWindow::showView(View view, bool shown) {
    switch (view) {
    case View::Inspector:
        if (shown) {
            sidePanels_->show(inspectorDock_);
            refreshInspector();
        } else {
            sidePanels_->hide(inspectorDock_);
        }
        break;
    case View::Structure:
        if (shown) {
            sidePanels_->show(structureDock_);
            structureDock_->refresh(state_, true);
        } else {
            sidePanels_->hide(structureDock_);
            shadeStructureFields();
        }
        break;
    case View::ScanPanel:
        if (shown) {
            sidePanels_->show(scanDock_);
            scanRefreshTimer_->start();
            refreshScanPanel();
        } else {
            scanRefreshTimer_->stop();
            sidePanels_->hide(scanDock_);
        }
        break;
    case View::Map:
    case View::SelectionPanel:
    case View::DisassemblyPanel:
    case View::Results:
    case View::DifferencesPanel:
        sideViews_->show(view, shown);
        break;
    }
}

void MainWindow::focusView(View view) {
    if (view == View::ScanPanel && scanDock_->isVisible()) {
        scanDock_->valueEdit()->setFocus();
        scanDock_->valueEdit()->selectAll();
    }
}

void MainWindow::refreshViews() {
    sideViews_->refresh();
}

void MainWindow::showMatches(PaneSlot slot) {
    sideViews_->showMatches(slot);
}

void MainWindow::putTextOnDesktopClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void MainWindow::refreshInspector() {
    inspectorDock_->showRows(inspectorRows(*state_.activePane));
}

void MainWindow::createScanPanel() {
    scanDock_ = new ScanDock(displayResources().normalFont, this);
    sidePanels_->add(scanDock_);
    // Each request runs once the signal's own handling is over, so that a
    // scan's long work or a message box never runs inside a table's commit.
    const auto later = [this](std::function<void()> step) { QTimer::singleShot(0, this, std::move(step)); };
    connect(scanDock_, &ScanDock::firstScanRequested, this,
            [this, later](const QString& type, const QString& value) {
                later([this, type = type.toStdString(), value = value.toStdString()] {
                    if (const auto scanType = scanTypeNamed(type)) {
                        runFirstScan(state_, *this, *scanType, value.empty() ? "unknown" : value);
                    }
                });
            });
    connect(scanDock_, &ScanDock::nextScanRequested, this, [this, later](const QString& words) {
        later([this, words = words.toStdString()] { runNextScan(state_, *this, words); });
    });
    connect(scanDock_, &ScanDock::undoRequested, this,
            [this, later] { later([this] { undoScan(state_, *this); }); });
    connect(scanDock_, &ScanDock::resetRequested, this,
            [this, later] { later([this] { resetScan(state_, *this); }); });
    connect(scanDock_, &ScanDock::optionsChanged, this, [this](bool everyReadable, bool unaligned) {
        state_.scanOptions.everyReadable = everyReadable;
        state_.scanOptions.unaligned = unaligned;
    });
    connect(scanDock_, &ScanDock::setAllRequested, this, [this, later](const QString& value) {
        later([this, value = value.toStdString()] { writeAtCandidates(state_, *this, value); });
    });
    connect(scanDock_, &ScanDock::rowEdited, this, [this, later](Address address, const QString& text) {
        later([this, address, text = text.toStdString()] { writeAtCandidate(state_, *this, address, text); });
    });
    connect(scanDock_, &ScanDock::rowActivated, this, [this, later](Address address) {
        later([this, address] { selectCandidate(state_, *this, address); });
    });
    connect(scanDock_, &ScanDock::freezeChanged, this,
            [this, later](Address address, bool frozen, const QString& value) {
                later([this, address, frozen, value] { freezeCandidate(address, frozen, value); });
            });
    connect(scanDock_, &ScanDock::closeRequested, this, [this] {
        if (state_.scanPanelShown) {
            runCommand(Command::ScanPanel);
        }
    });
    scanRefreshTimer_ = new QTimer(this);
    scanRefreshTimer_->setInterval(500);
    connect(scanRefreshTimer_, &QTimer::timeout, this, [this] {
        if (!state_.workRunning && scanDock_->isVisible() && activeScan(state_).count() < LIVE_CANDIDATES) {
            refreshScanPanel();
        }
    });
    freezeTimer_ = new QTimer(this);
    freezeTimer_->setInterval(100);
    connect(freezeTimer_, &QTimer::timeout, this, [this] { writeFrozenValues(); });
}

void MainWindow::refreshScanPanel() {
    if (scanDock_ == nullptr || !scanDock_->isVisible()) {
        return;
    }
    const ScanSession& session = activeScan(state_);
    if (!session.started()) {
        scanDock_->showCandidates("No scan yet", "", {}, {});
        return;
    }
    const Size count = session.count();
    const bool live = count < LIVE_CANDIDATES;
    std::string note;
    if (!live) {
        note = "the first " + std::to_string(FIRST_ROWS) + " show";
    }
    if (session.candidates()->inFile()) {
        note += std::string(note.empty() ? "" : "; ") + "the values are kept in a file in " +
                machineScanSettings().spillFolder;
    }
    std::set<Address> frozen;
    if (state_.slotOf(*state_.activePane) == frozenPane_) {
        for (const auto& [address, bytes] : frozen_) {
            frozen.insert(address);
        }
    }
    scanDock_->showCandidates(candidateCount(count), note,
                              scanRows(*state_.activePane, *session.candidates(), live ? count : FIRST_ROWS),
                              frozen);
}

void MainWindow::freezeCandidate(Address address, bool frozen, const QString& value) {
    BufferPane& pane = *state_.activePane;
    if (!frozen) {
        frozen_.erase(address);
    } else if (!pane.isProcess()) {
        showMessage({"Only a value in a process can be frozen.", "", MessageButtons::Ok, MessageIcon::Error});
    } else {
        std::string refusal;
        const auto bytes = scanValueBytes(activeScan(state_), value.toStdString(), refusal);
        if (!bytes) {
            showMessage({refusal, "", MessageButtons::Ok, MessageIcon::Error});
        } else {
            // One process at a time holds frozen values.
            if (state_.slotOf(pane) != frozenPane_ || pane.processId() != frozenProcess_) {
                frozen_.clear();
            }
            frozenPane_ = state_.slotOf(pane);
            frozenProcess_ = pane.processId();
            frozen_[address] = *bytes;
        }
    }
    if (frozen_.empty()) {
        freezeTimer_->stop();
    } else if (!freezeTimer_->isActive()) {
        freezeTimer_->start();
        writeFrozenValues();
    }
    refreshScanPanel();
}

void MainWindow::writeFrozenValues() {
    BufferPane& pane = state_.pane(frozenPane_);
    std::string error;
    bool written = pane.isProcess() && pane.processId() == frozenProcess_;
    if (!written) {
        error = "the pane no longer shows the process";
    }
    for (auto it = frozen_.begin(); written && it != frozen_.end(); ++it) {
        written = writeIntoProcess(pane, it->first, it->second, error);
    }
    if (!written) {
        frozen_.clear();
        freezeTimer_->stop();
        refreshScanPanel();
        showMessage({"Cannot write the frozen values into the process!", error, MessageButtons::Ok,
                     MessageIcon::Error});
    }
}

void MainWindow::focusPane(PaneSlot pane) {
    takeFocus(state_.pane(pane));
}

void MainWindow::openMenuBar() {
    const QList<QAction*> menus = menuBar()->actions();
    if (!menus.isEmpty()) {
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(menus.first());
    }
}

void MainWindow::stepFont(bool larger) {
    runCommand(larger ? Command::LargerFont : Command::SmallerFont);
}

void MainWindow::focusNextArea(bool forward) {
    // The panes the layout shows (a hidden one has no height), then every
    // panel shown docked or floating; never the input box or a menu.
    std::vector<QWidget*> areas;
    for (PaneWidget* pane : {upperPaneWidget_, lowerPaneWidget_}) {
        if (pane->isVisible() && pane->height() > 0) {
            areas.push_back(pane);
        }
    }
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
        if (dock->isVisible() && dock->widget() != nullptr) {
            areas.push_back(dock->widget());
        }
    }
    if (areas.empty()) {
        return;
    }
    const QWidget* focused = QApplication::focusWidget();
    std::size_t current = areas.size() - 1;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (focused != nullptr && (focused == areas[i] || areas[i]->isAncestorOf(focused))) {
            current = i;
            break;
        }
    }
    const std::size_t next =
        forward ? (current + 1) % areas.size() : (current + areas.size() - 1) % areas.size();
    QWidget* target = areas[next];
    // A panel takes the keys in its first widget that takes any.
    if (target->focusPolicy() == Qt::NoFocus) {
        for (QWidget* child : target->findChildren<QWidget*>()) {
            if (child->isVisible() && child->focusPolicy() != Qt::NoFocus) {
                target = child;
                break;
            }
        }
    }
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

WorkOutcome MainWindow::runWork(const LongWork& work, WorkProgress& progress) {
    // The buttons that search or move the selection are greyed; the menus
    // grey their items as they open (see MenuState), and the panes take
    // neither typing nor selecting meanwhile.
    upButton_->setEnabled(false);
    downButton_->setEnabled(false);
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    const struct Restore {
        MainWindow& window;
        ~Restore() {
            QApplication::restoreOverrideCursor();
            window.upButton_->setEnabled(true);
            window.downButton_->setEnabled(true);
            if (const std::optional<Command> command =
                    std::exchange(window.commandAfterWork_, std::nullopt)) {
                MainWindow* target = &window;
                QTimer::singleShot(0, target, [target, command] { target->runCommand(*command); });
            }
        }
    } restore{*this};
    return workRunner_->run(work, progress);
}

// Showing, hiding, ending -------------------------------------------------

void MainWindow::hideWindows() {
    // Without a tray icon (a desktop with no tray) a hidden window could be
    // brought back only by starting Tav again; it goes to the task bar instead.
    if (trayIcon_ == nullptr) {
        showMinimized();
    } else {
        hide();
    }
}

void MainWindow::showWindows() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void MainWindow::endMainLoop() {
    mainLoopEnded_ = true;
    hide();
    if (mainLoopQuitter_) {
        mainLoopQuitter_();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close button is Cancel: hide, or Exit when exitOnClose is set.
    event->ignore();
    if (!mainLoopEnded_) {
        runCommand(Command::Close);
    }
}

namespace {

// The window's colours when the panes are dark on a light desktop: its
// titles, status fields and lines are drawn from the palette too.
QPalette darkWindowPalette() {
    QPalette palette;
    const QColor text(0xE6, 0xE6, 0xE6);
    palette.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x2D));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    palette.setColor(QPalette::Dark, QColor(0x1A, 0x1A, 0x1A));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, QColor(0x7F, 0x7F, 0x7F));
    }
    return palette;
}

} // namespace

bool MainWindow::desktopIsDark() const {
    // A dark palette has light text on a dark window.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

void MainWindow::showDarkColors(bool dark) {
    const bool own = dark && !desktopIsDark();
    if (own != ownDarkPalette_) {
        ownDarkPalette_ = own;
        // An empty palette hands the window back to the desktop's.
        setPalette(own ? darkWindowPalette() : QPalette());
    }
    update();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The desktop's palette reaches a window without one of its own as a
    // palette change; a scheme that follows it is put in effect anew (the
    // window never wears its own palette then, so this comes once).
    const bool paletteChange =
        event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
    if (paletteChange && !ownDarkPalette_ && state_.colorScheme == ColorScheme::Desktop &&
        (state_.panes.schemeColors != nullptr) != desktopIsDark()) {
        applyColorScheme(state_, *this);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        layoutMainWindow();
    }
    // Compared by address only: the filter also sees the field's last events
    // while the box is being taken apart.
    if (watched != nullptr && (watched == inputEdit_ || watched == inputBox_) &&
        event->type() == QEvent::KeyPress) {
        // While work runs the box takes no keys: Down or Right would step
        // through the history and change the pattern meanwhile (Escape has
        // gone to the work already).
        if (state_.workRunning) {
            return true;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterInInputBox(state_, *this, inputEdit_->text().toStdU16String());
            return true;
        }
        // Escape and Tab give the keys back to the active pane.
        if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            takeFocus(*state_.activePane);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Display orientation: the display that shows this window, through X
// RandR; elsewhere it reads as 0 degrees and Rotate Screen stays greyed.

int MainWindow::displayOrientation() const {
    return displayRotationOf(*this);
}

bool MainWindow::canRotateDisplay() const {
    return canRotateDisplayOf(*this);
}

void MainWindow::setDisplayOrientation(int degrees) {
    // The command does not look at the outcome: the next menu opening reads
    // the orientation the display really has.
    static_cast<void>(rotateDisplayOf(*this, degrees));
}

// The desktop's clipboard ----------------------------------------------------

namespace {
const QString OCTET_STREAM = QStringLiteral("application/octet-stream");
} // namespace

void MainWindow::putOnDesktopClipboard(const std::vector<Byte>& bytes, const std::string& text) {
    auto* mime = new QMimeData;
    mime->setData(OCTET_STREAM, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<qsizetype>(bytes.size())));
    mime->setText(QString::fromStdString(text));
    // The clipboard owns the data from here on.
    QGuiApplication::clipboard()->setMimeData(mime);
}

DesktopClipboard MainWindow::desktopClipboard() const {
    DesktopClipboard content;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr) {
        return content;
    }
    if (mime->hasFormat(OCTET_STREAM)) {
        const QByteArray octets = mime->data(OCTET_STREAM);
        try {
            content.bytes = std::vector<Byte>(octets.begin(), octets.end());
        } catch (const std::bad_alloc&) {
            // Too large to take: Paste Special says the clipboard holds no bytes.
            return {};
        }
    }
    if (mime->hasText()) {
        content.text = mime->text().toStdU16String();
    }
    return content;
}

// The panes' host ----------------------------------------------------------

void MainWindow::activate(BufferPane& pane) {
    // Both panes redraw: the frame and the caret move to the new active one.
    if (state_.activePane != &pane) {
        state_.activePane = &pane;
        repaintPanes();
        showWindowTitle();
        // The status row waits for the next refresh; the inspector follows
        // the pane that takes the focus at once.
        if (state_.inspectorShown) {
            refreshInspector();
        }
    }
}

void MainWindow::takeFocus(BufferPane& pane) {
    PaneWidget* widget = paneWidgetOf(pane);
    const bool hadFocus = widget->hasFocus();
    widget->setFocus(Qt::MouseFocusReason);
    // In a window that is not active the focus event comes only when it
    // is; the pane is the one the user works in all the same.
    if (!hadFocus && !widget->hasFocus()) {
        state_.activePane = &pane;
    }
}

void MainWindow::refreshStatus() {
    followLinkedPane(state_, *state_.activePane);
    tav::refreshStatus(state_, *this);
}

void MainWindow::paneScrolled(BufferPane& pane) {
    // Aligned panes share their top row: the other one repaints from it.
    if (followLinkedPane(state_, pane) || state_.panes.facing) {
        paneWidgetOf(state_.otherPane(pane))->update();
    }
}

void MainWindow::showPaneContextMenu(const QPoint& globalPosition) {
    const std::unique_ptr<QMenu> menu(createContextMenu());
    menu->exec(globalPosition);
}

void MainWindow::openDroppedFile(BufferPane& pane, const std::string& path) {
    if (state_.workRunning) {
        return;
    }
    // The drop replaces the pane's buffer as Open File does, so its unsaved
    // patches are asked about first; a Cancel keeps them and the old file.
    if (!settleUnsavedChanges(state_, *this, pane)) {
        return;
    }
    state_.activePane = &pane;
    if (openFileInActivePane(state_, *this, path)) {
        showLowerPaneBeside(state_, *this, pane);
        state_.lastFilePath = path;
        takeFocus(pane);
        return;
    }
    showMessage(
        MessageRequest{"Cannot open the file!", pane.lastError(), MessageButtons::Ok, MessageIcon::Error});
}

bool MainWindow::isActivePane(const BufferPane& buffer) const {
    return state_.activePane == &buffer;
}

} // namespace tav
