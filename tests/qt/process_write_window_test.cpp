// Saving into a live process in the real window: the question comes in a
// real message box with its "Don't ask again" box, the message after it says
// what was written, and the status row gives a process's mapping name its
// room and its size as the bytes it has mapped.
#include "tests/qt/window_fixture.h"

#include "core/size_format.h"
#include "settings/state_file.h"
#include "commands/pane_operations.h"
#include "commands/process_write.h"
#include "window/qt/static_controls.h"
#include "window/qt/work_runner.h"
#include "tests/support/child_process.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace tav::test {
namespace {

// What a message box showed, and how it was answered.
struct SeenBox {
    QString text;
    bool hadCheckBox = false;
};

// Answers every message box that comes up as the user would: ticks its
// check box when tick is set, then presses Yes, or OK where there is no Yes.
class BoxAnswerer {
public:
    explicit BoxAnswerer(bool tick) : tick_(tick) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    [[nodiscard]] const std::vector<SeenBox>& seen() const { return seen_; }

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        seen_.push_back({box->text(), box->checkBox() != nullptr});
        if (box->checkBox() != nullptr && tick_) {
            box->checkBox()->click();
        }
        QAbstractButton* button = box->button(QMessageBox::Yes);
        (button != nullptr ? button : box->button(QMessageBox::Ok))->click();
    }

    bool tick_;
    QTimer timer_;
    std::vector<SeenBox> seen_;
};

class ProcessWriteWindowTest : public WindowTest {
protected:
    // A child with one read-write page mapped from a file whose name, with
    // the address, is wider than a quarter of the window.
    void startChild() {
        const std::string path = folder.writeFile(MAPPED_NAME, std::vector<std::uint8_t>(0x1000, 0));
        child = std::make_unique<ChildProcess>([path] {
            const int file = ::open(path.c_str(), O_RDWR);
            void* page = ::mmap(nullptr, 0x1000, PROT_READ | PROT_WRITE, MAP_PRIVATE, file, 0);
            return std::vector<std::uint64_t>{page == MAP_FAILED ? 0 : reinterpret_cast<std::uint64_t>(page)};
        });
        ASSERT_TRUE(child->started());
        mapped = child->report(0);
        ASSERT_NE(mapped, 0U);
        state().activePane = &state().upperPane;
        ASSERT_TRUE(openProcessInActivePane(state(), *window, "child", child->pid(), 0, mapped));
        window->workRunner().setProgressDelay(0);
    }
    [[nodiscard]] QString label() const { return QStringLiteral("child (%1)").arg(child->pid()); }

    static constexpr const char* MAPPED_NAME = "mapping-with-a-name.bin";
    std::unique_ptr<ChildProcess> child;
    Address mapped = 0;
};

TEST_F(ProcessWriteWindowTest, TheTickedBoxIsKeptInTheStateFileAndTheNextSaveOnlySaysWhatItWrote) {
    startChild();
    const std::vector<Byte> patch{0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_TRUE(state().upperPane.addPatch(mapped + 0x10, patch.size(), patch.data()));
    {
        BoxAnswerer answerer(true);
        window->runCommand(Command::Save);
        ASSERT_EQ(answerer.seen().size(), 2U);
        EXPECT_EQ(answerer.seen()[0].text,
                  QStringLiteral("Write 4 patched bytes into process ") + label() + "?");
        EXPECT_TRUE(answerer.seen()[0].hadCheckBox);
        EXPECT_EQ(answerer.seen()[1].text, QStringLiteral("Wrote 4 bytes into process ") + label() + ".");
        EXPECT_FALSE(answerer.seen()[1].hadCheckBox);
    }
    EXPECT_EQ(child->memoryInChild(mapped + 0x10, patch.size()), patch);
    EXPECT_EQ(readStateFile(places.startup.stateFile).value(UNASKED_PROCESS_WRITES_KEY), "child/");

    const Byte byte = 0x42;
    ASSERT_TRUE(state().upperPane.addPatch(mapped + 0x20, 1, &byte));
    {
        BoxAnswerer answerer(false);
        window->runCommand(Command::Save);
        ASSERT_EQ(answerer.seen().size(), 1U);
        EXPECT_EQ(answerer.seen()[0].text, QStringLiteral("Wrote 1 byte into process ") + label() + ".");
    }
    EXPECT_EQ(child->memoryInChild(mapped + 0x20, 1), std::vector<std::uint8_t>{0x42});
    // The settings file keeps its fixed lines: nothing of this went there.
    window->shutdown();
    std::ifstream settings(places.startup.settings.configFolderFile);
    std::stringstream text;
    text << settings.rdbuf();
    EXPECT_EQ(text.str().find("child"), std::string::npos);
}

// The mappings of /proc/PID/maps added up as the test reads them.
Size mappedBytesOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    Size total = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("[vsyscall]") != std::string::npos) {
            continue;
        }
        const std::size_t dash = line.find('-');
        const std::size_t space = line.find(' ');
        total += std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16) -
                 std::stoull(line.substr(0, dash), nullptr, 16);
    }
    return total;
}

// The window's title and the pane's header name the process with its pid;
// a patch marks the title as a file's patch does.
TEST_F(ProcessWriteWindowTest, TheTitleAndThePaneHeaderShowTheNameAndThePid) {
    startChild();
    QCoreApplication::processEvents();
    const QString name = QStringLiteral("child (%1)").arg(child->pid());
    EXPECT_EQ(window->windowTitle(), name + QStringLiteral(" \u2014 Tav"));
    EXPECT_EQ(window->title(PaneSlot::Upper)->text(), name);
    state().upperPane.view().setSelection(mapped + 0x10, 1);
    upper()->setFocus();
    typeKey(upper(), Qt::Key_A, QStringLiteral("a"));
    typeKey(upper(), Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("*") + name + QStringLiteral(" \u2014 Tav"));
    EXPECT_EQ(window->title(PaneSlot::Upper)->text(), name);
}

TEST_F(ProcessWriteWindowTest, TheStatusRowGivesTheMappingNameRoomAndTheSizeInMappedBytes) {
    window->resize(800, window->height());
    startChild();
    state().upperPane.view().setSelection(mapped + 0x10, 1);
    window->runCommand(Command::Refresh);
    QCoreApplication::processEvents();

    EXPECT_EQ(controlText(Control::SizeField),
              QString::fromStdU16String(formatSize(mappedBytesOf(child->pid()))));
    const QString position = controlText(Control::PositionField);
    EXPECT_TRUE(position.endsWith(QStringLiteral("  ") + MAPPED_NAME + " rw-p")) << position.toStdString();
    QWidget* field = window->control(Control::PositionField);
    const int textWidth = field->fontMetrics().horizontalAdvance(position);
    EXPECT_GT(textWidth, window->centralWidget()->width() / 4) << "the quarter would cut it";
    EXPECT_GE(field->width(), textWidth);
    // The value field gave the room; the size field keeps its quarter.
    QWidget* value = window->control(Control::ValueField);
    QWidget* size = window->control(Control::SizeField);
    EXPECT_EQ(value->x(), field->x() + field->width());
    EXPECT_EQ(value->x() + value->width(), size->x());

    // A file has no mapping name: the field goes back to its quarter.
    window->runCommand(Command::ActivateLowerPane);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->width(), window->centralWidget()->width() / 4);
}

} // namespace
} // namespace tav::test
