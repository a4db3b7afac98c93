// Long work in the real window: it runs off the window's thread while the
// event loop goes on (timers fire, panes repaint, the window resizes), the
// status row shows its progress, Escape stops it, and nothing changes a
// buffer meanwhile.

#include "tests/qt/window_fixture.h"

#include "commands/commands.h"
#include "commands/long_work.h"
#include "commands/menu_state.h"
#include "commands/pane_operations.h"
#include "commands/shell_commands.h"
#include "window/qt/progress_row.h"
#include "window/qt/static_controls.h"
#include "window/qt/work_runner.h"
#include "tests/support/child_process.h"

#include <QApplication>
#include <QComboBox>
#include <QRegularExpression>
#include <QThread>
#include <QTest>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <sys/mman.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace tav::test {
namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    std::atomic<int> paints{0};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

class LongWorkWindowTest : public WindowTest {
protected:
    // A terabyte of zeros (a hole: it takes no disk), open in the upper pane
    // with bytes 3..4 selected; a search through it outlasts any test.
    void openLargeSparseFile() {
        const std::string path = folder.writeFile("large.bin", "");
        ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 40), 0);
        state().activePane = &state().upperPane;
        ASSERT_TRUE(openFileInActivePane(state(), *window, path));
        state().upperPane.view().setSelection(3, 2);
        window->refreshStatus();
        paintPanes();
    }

    // Runs command; once its work is running, during runs on the window's
    // thread, inside the work's event loop. Then Escape goes to the pane.
    void runWhileWorking(Command command, const std::function<void()>& during) {
        bool ran = false;
        QTimer::singleShot(0, window.get(), [&] {
            ran = true;
            EXPECT_TRUE(state().workRunning);
            during();
            typeKey(upper(), Qt::Key_Escape, QString());
        });
        window->runCommand(command);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(state().workRunning);
    }

    // Whether the progress row shows label's progress; the rate comes once
    // some time has passed.
    [[nodiscard]] bool progressShows(const QString& label = QStringLiteral("Searching")) const {
        const ProgressRow* row = window->progressRow();
        const QRegularExpression shape(QStringLiteral("^%1 \\d+%(  \\S+ [kMGT]?B/s)?$").arg(label));
        return row->isVisible() && shape.match(row->text()).hasMatch();
    }

    // Whether, called from inside running work, a timer fires and the upper
    // pane repaints.
    [[nodiscard]] bool eventLoopRuns() {
        bool fired = false;
        QTimer::singleShot(1, window.get(), [&] { fired = true; });
        PaintCounter counter(upper());
        upper()->update();
        return processEventsUntil([&] { return fired && counter.paints > 0; });
    }
};

TEST_F(LongWorkWindowTest, ASearchKeepsTheWindowAliveShowsItsProgressAndEscapeStopsIt) {
    openLargeSparseFile();
    std::vector<MessageRequest> messages;
    window->setMessageResponder([&](const MessageRequest& request) {
        messages.push_back(request);
        return MessageAnswer::Ok;
    });
    const QString position = controlText(Control::PositionField);
    const QString size = controlText(Control::SizeField);
    window->setInputEditText(u"0x41 0x42");
    PaintCounter counter(upper());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);

    bool progressShown = false;
    bool timerFired = false;
    bool repainted = false;
    bool resized = false;
    runWhileWorking(Command::FindNext, [&] {
        progressShown = processEventsUntil([&] { return progressShows(); });
        const int ticksBefore = ticks;
        timerFired = processEventsUntil([&] { return ticks > ticksBefore + 2; });
        const int paintsBefore = counter.paints;
        upper()->update();
        repainted = processEventsUntil([&] { return counter.paints > paintsBefore; });
        const int widthBefore = upper()->width();
        window->resize(window->width() + 40, window->height());
        resized = processEventsUntil([&] { return upper()->width() > widthBefore; });
    });

    EXPECT_TRUE(progressShown) << window->progressRow()->text().toStdString();
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(repainted);
    EXPECT_TRUE(resized);
    EXPECT_FALSE(window->progressRow()->isVisible());
    const BufferPane& pane = state().upperPane;
    EXPECT_EQ(pane.view().selection.start(), 3u);
    EXPECT_EQ(pane.view().selection.end(), 4u);
    EXPECT_EQ(pane.view().topAddress, 0u);
    EXPECT_FALSE(pane.hasPatches());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(controlText(Control::PositionField), position);
    EXPECT_EQ(controlText(Control::SizeField), size);
}

// A fill keeps its pattern only and takes no time; XOR reads and combines
// every selected byte.
// A process's XOR combines a copy of the selected bytes (its memory cannot
// be laid out anew), as long work.
TEST_F(LongWorkWindowTest, AnXorOverALargeSelectionShowsItsProgressAndEscapeLeavesNoPatch) {
    constexpr Size MAPPED = Size{256} << 20;
    // Zeros that take no memory until written.
    ChildProcess child([] {
        void* mapped = ::mmap(nullptr, MAPPED, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return std::vector<std::uint64_t>{mapped == MAP_FAILED ? 0 : reinterpret_cast<std::uint64_t>(mapped)};
    });
    ASSERT_TRUE(child.started());
    const Address mapped = child.report(0);
    ASSERT_NE(mapped, 0u);
    state().activePane = &state().upperPane;
    ASSERT_TRUE(openProcessInActivePane(state(), *window, "child", child.pid(), 0, mapped));
    state().upperPane.view().setSelection(mapped + 3, MAPPED - 3);
    window->workRunner().setProgressDelay(0);
    window->setInputEditText(u"0x90 0x91");
    bool progressShown = false;
    bool alive = false;
    runWhileWorking(Command::Xor, [&] {
        progressShown = processEventsUntil([&] { return progressShows(QStringLiteral("Applying XOR")); });
        alive = eventLoopRuns();
    });
    EXPECT_TRUE(progressShown) << window->progressRow()->text().toStdString();
    EXPECT_TRUE(alive);
    const BufferPane& pane = state().upperPane;
    EXPECT_FALSE(pane.hasPatches());
    EXPECT_EQ(pane.view().selection.start(), mapped + 3);
    EXPECT_EQ(pane.view().selection.length(), MAPPED - 3);
    EXPECT_EQ(byteAt(pane, mapped + 3), 0);
}

// A file's XOR keeps only its pattern: however large the selection, it is
// made at once, with no work to wait for, and one Undo takes it back.
TEST_F(LongWorkWindowTest, AnXorOverALargeFileSelectionIsMadeAtOnce) {
    openLargeSparseFile();
    state().upperPane.view().setSelection(3, Size{256} << 30);
    window->setInputEditText(u"0x90 0x91");
    window->runCommand(Command::Xor);
    EXPECT_FALSE(state().workRunning);
    const BufferPane& pane = state().upperPane;
    EXPECT_EQ(byteAt(pane, 3), 0x90);
    EXPECT_EQ(byteAt(pane, 4), 0x91);
    EXPECT_EQ(byteAt(pane, 3 + (Size{256} << 30) - 1), 0x91);
    EXPECT_EQ(byteAt(pane, 3 + (Size{256} << 30)), 0) << "past the selection";
    window->runCommand(Command::Undo);
    EXPECT_FALSE(pane.hasPatches());
    EXPECT_EQ(byteAt(pane, 3), 0);
}

TEST_F(LongWorkWindowTest, ASaveShowsItsProgressAndEscapeLeavesTheTargetAndNoFile) {
    openLargeSparseFile();
    // 256 MiB of plain bytes to write out (the hole costs nothing).
    ASSERT_TRUE(state().upperPane.addPatch(0x1000, std::vector<Byte>(Size{256} << 20, 0x5A)));
    const std::string target = folder.writeFile("target.bin", "kept as it was");
    const std::vector<std::string> files = folder.list();
    window->workRunner().setProgressDelay(0);
    bool progressShown = false;
    bool alive = false;
    QTimer::singleShot(0, window.get(), [&] {
        progressShown = processEventsUntil([&] { return progressShows(QStringLiteral("Saving")); });
        alive = eventLoopRuns();
        typeKey(upper(), Qt::Key_Escape, QString());
    });
    const SaveOutcome outcome = saveActivePane(state(), *window, target);
    ASSERT_EQ(outcome, SaveOutcome::Cancelled);
    EXPECT_TRUE(progressShown) << window->progressRow()->text().toStdString();
    EXPECT_TRUE(alive);
    EXPECT_EQ(folder.list(), files);
    const std::vector<std::uint8_t> kept = folder.readFile("target.bin");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept as it was");
    EXPECT_EQ(state().upperPane.displayName(false), "large.bin");
    EXPECT_TRUE(state().upperPane.hasPatches());
    EXPECT_EQ(window->title(PaneSlot::Upper)->text(), QStringLiteral("large.bin"));
}

TEST_F(LongWorkWindowTest, TheCancelButtonStopsTheWork) {
    openLargeSparseFile();
    window->setInputEditText(u"0x41");
    bool clicked = false;
    QTimer::singleShot(0, window.get(), [&] {
        if (processEventsUntil([&] { return progressShows(); })) {
            QToolButton* cancel = window->progressRow()->cancelButton();
            clickMouse(cancel, cancel->rect().center());
            clicked = true;
        } else {
            typeKey(upper(), Qt::Key_Escape, QString());
        }
    });
    window->runCommand(Command::FindNext);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(state().upperPane.view().selection.start(), 3u);
    EXPECT_FALSE(state().workRunning);
}

// While a search runs the input box takes no keys: Down would step through
// its history and change the pattern the search was started with.
TEST_F(LongWorkWindowTest, TheInputBoxTakesNoKeysWhileWorkRuns) {
    openLargeSparseFile();
    window->setInputEditText(u"0x41");
    QLineEdit* edit = window->inputBox()->lineEdit();
    QString during;
    runWhileWorking(Command::FindNext, [&] {
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_X}) {
            QTest::keyClick(edit, key);
        }
        during = edit->text();
    });
    EXPECT_EQ(during, QStringLiteral("0x41"));
    EXPECT_EQ(window->inputEditText(), u"0x41");
}

TEST_F(LongWorkWindowTest, EditsCannotInterleaveWithRunningWork) {
    openLargeSparseFile();
    const Byte patched = 0x99;
    ASSERT_TRUE(state().upperPane.addPatch(0, 1, &patched));
    state().clipboardBytes = std::vector<Byte>{1, 2, 3};
    window->setInputEditText(u"0x41");
    MenuState menu;
    bool downEnabled = true;
    runWhileWorking(Command::FindNext, [&] {
        // Typing a hex digit, clicking another byte, Undo, Paste, a second
        // search and Fill from the input box: none of them gets through.
        typeKey(upper(), Qt::Key_7, QStringLiteral("7"));
        clickMouse(upper(), upper()->pointOf(8, true));
        window->runCommand(Command::Undo);
        window->runCommand(Command::Paste);
        window->runCommand(Command::FindNext);
        emit window->inputBox()->activated(3);
        downEnabled = window->downButton()->isEnabled();
        menu = updateMenuState(state(), *window);
    });
    const BufferPane& pane = state().upperPane;
    EXPECT_EQ(pane.patches().count(), 1u);
    EXPECT_EQ(pane.view().selection.start(), 3u);
    EXPECT_EQ(pane.view().selection.end(), 4u);
    EXPECT_FALSE(downEnabled);
    for (const Command id : {Command::Undo, Command::Paste, Command::Fill, Command::FindNext, Command::Save,
                             Command::OpenFile}) {
        EXPECT_FALSE(menu.enabled(id)) << id;
    }

    // Afterwards the pane takes typing again.
    EXPECT_TRUE(window->downButton()->isEnabled());
    typeKey(upper(), Qt::Key_7, QStringLiteral("7"));
    EXPECT_EQ(pane.patches().count(), 2u);
}

// Go to re-reads a process's mappings while a difference search walks the
// same process's mappings on its own thread: the search reads the mappings
// it started with, the view moves at once, and Escape ends the search with
// the selection where Go to put it.
TEST_F(LongWorkWindowTest, GoToDuringADifferenceSearchThroughAProcessMovesTheView) {
    constexpr Size MAPPED = Size{16} << 30;
    // 16 GiB of read-only zeros that take no memory: the child's memory, in
    // both panes, agrees everywhere, so the search outlasts the test.
    ChildProcess child([] {
        void* mapped = ::mmap(nullptr, MAPPED, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return std::vector<std::uint64_t>{mapped == MAP_FAILED ? 0 : reinterpret_cast<std::uint64_t>(mapped)};
    });
    ASSERT_TRUE(child.started());
    const Address mapped = child.report(0);
    ASSERT_NE(mapped, 0u);
    for (BufferPane* pane : {&state().lowerPane, &state().upperPane}) {
        state().activePane = pane;
        ASSERT_TRUE(openProcessInActivePane(state(), *window, "child", child.pid(), 0, mapped));
    }
    std::vector<MessageRequest> messages;
    window->setMessageResponder([&](const MessageRequest& request) {
        messages.push_back(request);
        return MessageAnswer::Ok;
    });
    window->setInputEditText(u"DIFFERENCE");
    const std::vector<Address> visits{mapped + 0x1000, mapped + (Size{8} << 30), mapped + 0x20};
    std::vector<Address> tops;
    runWhileWorking(Command::FindNext, [&] {
        for (const Address place : visits) {
            window->setInputEditText(QStringLiteral("0x%1").arg(place, 0, 16).toStdU16String());
            window->runCommand(Command::GoTo);
            EXPECT_TRUE(state().workRunning);
            tops.push_back(state().upperPane.view().topAddress);
        }
    });
    EXPECT_EQ(tops, visits);
    const BufferPane& pane = state().upperPane;
    EXPECT_EQ(pane.view().selection.start(), visits.back());
    EXPECT_EQ(pane.view().selection.length(), 1u);
    EXPECT_EQ(pane.view().topAddress, visits.back());
    EXPECT_TRUE(messages.empty()) << messages.front().text;
}

// Writing the patches into a process runs beside the window as a save does;
// the child sees them afterwards and the list is empty.
TEST_F(LongWorkWindowTest, ACommitIntoAProcessRunsBesideTheWindow) {
    ChildProcess child([] {
        void* mapped = ::mmap(nullptr, 0x1000, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return std::vector<std::uint64_t>{mapped == MAP_FAILED ? 0 : reinterpret_cast<std::uint64_t>(mapped)};
    });
    ASSERT_TRUE(child.started());
    const Address mapped = child.report(0);
    ASSERT_NE(mapped, 0u);
    state().activePane = &state().upperPane;
    ASSERT_TRUE(openProcessInActivePane(state(), *window, "child", child.pid(), 0, mapped));
    const std::vector<Byte> patch{0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_TRUE(state().upperPane.addPatch(mapped + 0x10, patch.size(), patch.data()));
    window->workRunner().setProgressDelay(0);
    std::vector<std::string> asked;
    window->setMessageResponder([&](const MessageRequest& request) {
        asked.push_back(request.text);
        return MessageAnswer::Yes;
    });

    EXPECT_EQ(saveActiveBuffer(state(), *window), SaveOutcome::Saved);
    const std::string label = "child (" + std::to_string(child.pid()) + ")";
    EXPECT_EQ(asked, (std::vector<std::string>{"Write 4 patched bytes into process " + label + "?",
                                               "Wrote 4 bytes into process " + label + "."}));
    EXPECT_EQ(child.memoryInChild(mapped + 0x10, patch.size()), patch);
    EXPECT_FALSE(state().upperPane.hasPatches());
    EXPECT_FALSE(state().workRunning);
}

TEST_F(LongWorkWindowTest, TheWorkRunsOnAnotherThreadWhileTheWindowsThreadGoesOn) {
    std::atomic<bool> timerFired{false};
    std::thread::id workThread;
    QTimer::singleShot(0, window.get(), [&] { timerFired = true; });
    const LongWork work{"Searching", 0, [&](WorkProgress& progress) {
                            workThread = std::this_thread::get_id();
                            // Waits for the window's thread to run a timer; a
                            // window blocked by the work would wait for good.
                            while (!timerFired && !progress.cancelled()) {
                                std::this_thread::yield();
                            }
                            return true;
                        }};
    EXPECT_EQ(runLongWork(state(), *window, work), WorkOutcome::Finished);
    EXPECT_TRUE(timerFired);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
}

} // namespace
} // namespace tav::test
