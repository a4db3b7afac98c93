#pragma once
// The program's one top-level window, titled "Tav": two pane titles, the two
// hex panes, the status row of three clickable fields, the separator lines,
// the input box, the File, Edit and View menus with the up-down buttons at
// the bar's right end, the inspector dock at the panes' right (hidden until
// View > Inspector) and the tray icon. It is the UserInterface of the command
// logic and adds no editing rules of its own: every menu item, key, tap and
// click goes to the platform-free code.

#include "pane/qt/pane_widget.h"
#include "commands/app_state.h"
#include "commands/commands.h"
#include "commands/main_layout.h"
#include "commands/startup.h"
#include "commands/user_interface.h"

#include <QLabel>
#include <QMainWindow>

#include <map>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDockWidget;
class QLineEdit;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace tav {

class GradientLabel;
class InspectorDock;
class StructureDock;
class SidePanels;
class SideViews;
class ScanDock;
class ProgressRow;
class SeparatorLine;
class WorkRunner;

// The window's own widgets, as tests and the layout name them.
enum class Control {
    UpperTitle,
    LowerTitle,
    PositionField,
    SizeField,
    ValueField,
    UpperPane,
    LowerPane,
    TopLineLeft,
    TopLineRight,
    PrimaryLine,
    SecondaryLine,
    AccentLine,
    InputLine,
    StatusLine,
    InputBox,
};

// The widget's object name ("upperTitle").
[[nodiscard]] QString controlName(Control control);

// Where the window reads and writes its files; the defaults are the real
// places, tests give temporary ones.
struct MainWindowPlaces {
    StartupPlaces startup;
};

class MainWindow : public QMainWindow, public UserInterface, public PaneWidgetHost {
    Q_OBJECT
public:
    // Runs the start-up sequence: the panes, the menus, the tray icon, the
    // settings, "noname" (or files[1]) into the lower pane and files[0] into
    // the upper one, the status legends and the layout.
    explicit MainWindow(const std::vector<std::string>& files, MainWindowPlaces places = {},
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // The shutdown sequence: settings saved, tray icon removed, panes let go.
    // Runs once; the destructor runs it when nobody did.
    void shutdown();

    [[nodiscard]] AppState& state() { return state_; }
    [[nodiscard]] QWidget* control(Control control) const;
    [[nodiscard]] PaneWidget* paneWidget(PaneSlot slot) const;
    [[nodiscard]] GradientLabel* title(PaneSlot slot) const;
    [[nodiscard]] QComboBox* inputBox() const { return inputBox_; }
    [[nodiscard]] QToolButton* upButton() const { return upButton_; }
    [[nodiscard]] QToolButton* downButton() const { return downButton_; }
    [[nodiscard]] QSystemTrayIcon* trayIcon() const { return trayIcon_; }
    // The row over the status fields that shows running work's progress.
    [[nodiscard]] ProgressRow* progressRow() const { return progressRow_; }
    [[nodiscard]] InspectorDock* inspectorDock() const { return inspectorDock_; }
    [[nodiscard]] StructureDock* structureDock() const { return structureDock_; }
    // The map strips and the Selection and Disassembly panels.
    [[nodiscard]] SideViews& sideViews() const { return *sideViews_; }
    [[nodiscard]] ScanDock* scanDock() const { return scanDock_; }
    [[nodiscard]] WorkRunner& workRunner() const { return *workRunner_; }
    [[nodiscard]] bool mainLoopEnded() const { return mainLoopEnded_; }
    [[nodiscard]] MainThicknesses thicknesses() const;

    // Runs a command as if its menu item, key, control or button had sent
    // it. While work runs, closing and Exit cancel the work and come after it.
    int runCommand(Command command);
    // The tray icon's and a second start's request: SHOW_REQUEST shows the
    // window; OPEN_REQUEST shows it and then opens files (absolute paths).
    // 0 refuses an open while work runs, a dialog is up or another handed-
    // over open is not done: it would change a buffer under them.
    int windowRequest(int request, const std::vector<std::string>& files = {});
    // The context menu as it would open now (the caller owns it).
    [[nodiscard]] QMenu* createContextMenu();

    // What ending the main loop does: gui_main quits the application's
    // event loop; without it (tests) the window only hides and remembers.
    void setMainLoopQuitter(std::function<void()> quitter) { mainLoopQuitter_ = std::move(quitter); }

    // Tests answer message boxes through this instead of a real box.
    using MessageResponder = std::function<MessageAnswer(const MessageRequest&)>;
    void setMessageResponder(MessageResponder responder) { messageResponder_ = std::move(responder); }

    // UserInterface
    [[nodiscard]] std::u16string inputEditText() const override;
    void setInputEditText(const std::u16string& text) override;
    void insertInputItem(int index, const std::u16string& text) override;
    bool deleteInputItem(int index) override;
    [[nodiscard]] int inputItemCount() const override;
    [[nodiscard]] std::u16string inputItemText(int index) const override;
    void selectInputItem(int index) override;
    void focusInputBox() override;
    MessageAnswer showMessage(const MessageRequest& message) override;
    MessageAnswer showMessageWithCheckBox(const MessageRequest& message, const std::string& checkBox,
                                          bool& checked) override;
    ListAnswer showList(const ListRequest& request) override;
    std::optional<std::string> askText(const TextRequest& request) override;
    bool runFileChooser(std::string& path, FileChooserPurpose purpose) override;
    bool runProcessExplorer(ProcessPick& pick) override;
    void showAbout() override;
    void layoutMainWindow() override;
    void setPaneTitle(PaneSlot pane, const std::string& text) override;
    void setStatusTexts(const std::string& position, const std::string& size,
                        const std::string& value) override;
    void setMappingText(const std::string& text) override;
    void setStatusNote(const std::string& text) override;
    void setTypingMode(const std::string& text) override;
    void repaintPanes() override;
    void refreshInspector() override;
    void refreshStructure() override;
    void showView(View view, bool shown) override;
    void focusView(View view) override;
    void refreshViews() override;
    void showMatches(PaneSlot slot) override;
    void refreshScanPanel() override;
    void focusPane(PaneSlot pane) override;
    void focusNextArea(bool forward) override;
    void openMenuBar() override;
    WorkOutcome runWork(const LongWork& work, WorkProgress& progress) override;
    void hideWindows() override;
    void showWindows() override;
    void endMainLoop() override;
    [[nodiscard]] int displayOrientation() const override;
    [[nodiscard]] bool canRotateDisplay() const override;
    void setDisplayOrientation(int degrees) override;
    void putOnDesktopClipboard(const std::vector<Byte>& bytes, const std::string& text) override;
    [[nodiscard]] DesktopClipboard desktopClipboard() const override;
    void putTextOnDesktopClipboard(const std::string& text) override;
    [[nodiscard]] bool desktopIsDark() const override;
    void showDarkColors(bool dark) override;

    // PaneInputHost and PaneWidgetHost
    void activate(BufferPane& pane) override;
    void takeFocus(BufferPane& pane) override;
    void refreshStatus() override;
    void refuse(const std::string& text, const std::string& why) override;
    void showPaneContextMenu(const QPoint& globalPosition) override;
    void openDroppedFile(BufferPane& pane, const std::string& path) override;
    void stepFont(bool larger) override;
    [[nodiscard]] bool isActivePane(const BufferPane& buffer) const override;
    void paneScrolled(BufferPane& pane) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A new desktop palette: a scheme that follows it follows.
    void changeEvent(QEvent* event) override;

private:
    void createControls();
    // The window's title from the active buffer.
    void showWindowTitle();
    // The typing mode at the size field's right end, the size beside it.
    void fitTypingMode();
    void createMenus();
    void createTrayIcon();
    void createInspector();
    void createStructure();
    // Tints the active pane's bytes of the fields the structure panel shows.
    void shadeStructureFields();
    void createScanPanel();
    // Writes the frozen values into their process; a failed write ends the
    // freezing with a message.
    void writeFrozenValues();
    void freezeCandidate(Address address, bool frozen, const QString& value);
    void resizeToShowSixteenBytes();
    void inputBoxActivated(int index);
    // The context menu's Named Bookmarks submenu.
    void addNamedBookmarkItems(QMenu& menu);
    [[nodiscard]] PaneWidget* paneWidgetOf(const BufferPane& pane) const;

    AppState state_;
    ScanDock* scanDock_ = nullptr;
    // While the panel shows fewer candidates than this, it reads them anew
    // twice a second; above it, it shows the count and the first rows.
    static constexpr Size LIVE_CANDIDATES = 10000;
    static constexpr Size FIRST_ROWS = 100;
    QTimer* scanRefreshTimer_ = nullptr;
    // The frozen rows' values, written every 100 ms into the process they
    // were frozen in (none once that pane shows another).
    std::map<Address, InspectBytes> frozen_;
    PaneSlot frozenPane_ = PaneSlot::Upper;
    std::int64_t frozenProcess_ = -1;
    QTimer* freezeTimer_ = nullptr;
    MainWindowPlaces places_;
    QWidget* client_ = nullptr;
    SeparatorLine* topLineLeft_ = nullptr;
    SeparatorLine* topLineRight_ = nullptr;
    GradientLabel* upperTitle_ = nullptr;
    GradientLabel* lowerTitle_ = nullptr;
    SeparatorLine* primaryLine_ = nullptr;
    SeparatorLine* secondaryLine_ = nullptr;
    GradientLabel* positionField_ = nullptr;
    // The position text, shown with the mapping text after it.
    std::string positionText_;
    std::string mappingText_;
    std::string statusNote_;
    // The note ("Edits are not journaled") at the menu bar's right end,
    // where it hides no status field; hidden while there is none.
    QLabel* noteLabel_ = nullptr;
    void showPositionField();
    // The message box itself, with a check box when checkBox is not empty.
    MessageAnswer askInMessageBox(const MessageRequest& message, const std::string& checkBox, bool& checked);
    // The room the position field's text needs (see layoutMainRectangles).
    int positionFieldWidth_ = 0;
    GradientLabel* sizeField_ = nullptr;
    // OVR or INS, at the right end of the size field.
    QLabel* modeField_ = nullptr;
    GradientLabel* valueField_ = nullptr;
    PaneWidget* upperPaneWidget_ = nullptr;
    PaneWidget* lowerPaneWidget_ = nullptr;
    SeparatorLine* accentLine_ = nullptr;
    SeparatorLine* inputLine_ = nullptr;
    SeparatorLine* statusLine_ = nullptr;
    QComboBox* inputBox_ = nullptr;
    // The input box's edit field, whose Enter key the window takes.
    QLineEdit* inputEdit_ = nullptr;
    QToolButton* upButton_ = nullptr;
    QToolButton* downButton_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    ProgressRow* progressRow_ = nullptr;
    WorkRunner* workRunner_ = nullptr;
    // A close or Exit that came while work ran, run once it has ended.
    std::optional<Command> commandAfterWork_;
    InspectorDock* inspectorDock_ = nullptr;
    StructureDock* structureDock_ = nullptr;
    // Where the panels at the right are docked, the one way for all.
    SidePanels* sidePanels_ = nullptr;
    SideViews* sideViews_ = nullptr;
    // What the edit field held before a pick from the list replaced it.
    QString typedText_;
    MessageResponder messageResponder_;
    std::function<void()> mainLoopQuitter_;
    bool mainLoopEnded_ = false;
    // The window wears a dark palette of its own (dark colours on a light desktop).
    bool ownDarkPalette_ = false;
    // A handed-over open is queued or asking its questions.
    bool openingHandedOver_ = false;
    bool shutDown_ = false;
};

} // namespace tav
