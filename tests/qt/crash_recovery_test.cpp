// Edits that survive a kill: the real program patches a file and is killed
// with SIGKILL; the editor started again on the same file asks, and Yes
// brings back every patch the journal held, byte for byte.

#include "patches/journal_format.h"
#include "commands/commands.h"
#include "window/qt/list_dialog.h"
#include "tests/qt/window_fixture.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace tav::test {
namespace {

// Presses button on each message box the program shows from now on while
// the object lives, and keeps the boxes' texts.
class MessageBoxAnswerer {
public:
    // A message box shown with exec runs its own event loop, so this timer still fires while the
    // code that opened the box waits. Every 10 ms it looks at the active modal widget and ignores
    // anything that is not a QMessageBox, such as a ListDialog. The lambda holds this, and timer_
    // stops with the object, so it is never called on a dead one.
    explicit MessageBoxAnswerer(QMessageBox::StandardButton button) {
        QObject::connect(&timer_, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            texts.push_back(box->text().toStdString());
            // Boxes without the wanted button are closed with Ok, so a plain notice does not block
            // the test.
            QAbstractButton* pressed = box->button(button);
            (pressed != nullptr ? pressed : box->button(QMessageBox::Ok))->click();
        });
        timer_.start(10);
    }

    std::vector<std::string> texts;

private:
    QTimer timer_;
};

// Each test gets its own temporary folder. The killed program and the editor started afterwards in
// this process share its state folder and data.bin, and the journal in there is what passes from
// one to the other.
class CrashRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = tavBinary();
        // Skipping in SetUp also keeps the test body from running.
        if (binary_.empty() || access(binary_.c_str(), X_OK) != 0) {
            GTEST_SKIP() << "the built program is missing: " << binary_;
        }
        dataPath = folder.writeFile("data.bin", countingBytes(4096));
        // Must agree with the XDG_STATE_HOME that patchAndKill sets: the program puts tav/journal
        // below it.
        journalFolder = folder.pathOf("state/tav/journal");
    }

    // The journal the killed run left, as it stands.
    [[nodiscard]] std::optional<JournalContents> leftJournal() const {
        // patchAndKill polls this while the program is still starting, so a folder not there yet,
        // or one without exactly one journal, means "no journal" rather than a failure.
        if (!folder.exists("state/tav/journal")) {
            return std::nullopt;
        }
        const std::vector<std::string> names = folder.list("state/tav/journal");
        if (names.size() != 1) {
            return std::nullopt;
        }
        const std::vector<Byte> bytes = folder.readFile(journalFolder + "/" + names[0]);
        std::string error;
        return decodeJournal(bytes.data(), bytes.size(), error);
    }

    // Call only after patchAndKill has seen a journal: at(0) throws when the folder is empty.
    [[nodiscard]] std::string journalPath() const {
        return journalFolder + "/" + folder.list("state/tav/journal").at(0);
    }

    // Runs the program on the file with a script fed line by line, waits
    // until the journal holds patchCount patches and kills it.
    void patchAndKill(const std::string& script, Size patchCount) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sends the journal to the temporary folder instead of the user's own state folder.
        environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(folder.pathOf("state")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(environment);
        program.start(QString::fromStdString(binary_),
                      {QStringLiteral("--journal"), QStringLiteral("--batch"), QStringLiteral("-"),
                       QString::fromStdString(dataPath)});
        ASSERT_TRUE(program.waitForStarted());
        // This only queues the script; the bytes go out while processEventsUntil runs the event
        // loop. The write channel is never closed, so the program does not see the end of its
        // input.
        program.write(script.c_str());
        ASSERT_TRUE(processEventsUntil(
            [&] {
                const auto journal = leftJournal();
                // The count must match exactly. PATCHING_SCRIPT takes it through 1, 2, back to 1
                // by the undo, then 2 and 3, so 3 is reached only with the last write.
                return journal && journal->patchCount == patchCount;
            },
            60000))
            << program.readAllStandardError().toStdString();
        // The program is still running: it waits for more of the script.
        EXPECT_EQ(program.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
        // Waiting for the end makes sure that nothing writes to the journal any more when the test
        // reads or cuts it.
        ASSERT_TRUE(program.waitForFinished(60000));
        // QProcess reports a death by signal as CrashExit; a normal end would mean that the
        // program had time to tidy up.
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    }

    // Starts the editor on the file, its journals in the same state folder
    // (a MessageBoxAnswerer made before answers its questions).
    std::unique_ptr<MainWindow> startEditor() {
        // The question about the journal comes up inside this constructor: the tests read the
        // answerer's texts right after it, without processing further events.
        return std::make_unique<MainWindow>(std::vector<std::string>{dataPath}, placesIn(folder));
    }

    TemporaryFolder folder;
    std::string binary_;
    std::string dataPath;
    std::string journalFolder;
};

// Three patches are left: 0xAA at 1 and 2, "tav" at 0x200 and three bytes at 4094. The write at
// 0x100 is undone, so a replay that forgot the undo would show up both in the bytes and in the
// count.
const char* const PATCHING_SCRIPT = "select 1 2\n"
                                    "fill 0xAA\n"
                                    "select 0x100\n"
                                    "write 0x11 0x22 0x33\n"
                                    "undo\n"
                                    "select 0x200\n"
                                    "write \"tav\"\n"
                                    "select 4094\n"
                                    "write 0xBB 0xCC 0xDD\n"; // past the end: the file grows

TEST_F(CrashRecoveryTest, YesBringsBackEveryPatchByteForByte) {
    patchAndKill(PATCHING_SCRIPT, 3);
    MessageBoxAnswerer yes(QMessageBox::Yes);
    const auto window = startEditor();
    ASSERT_EQ(yes.texts.size(), 1U);
    // rfind from position 0 is a test for a prefix. What stands between "from " and " were found"
    // is left unchecked.
    EXPECT_EQ(yes.texts[0].rfind("Unsaved edits of " + dataPath + " from ", 0), 0U) << yes.texts[0];
    EXPECT_NE(yes.texts[0].find(" were found. Restore them?"), std::string::npos);

    std::vector<Byte> expected = countingBytes(4096);
    // The last write covers 4094 to 4096, one byte past the old end, hence 4097 bytes. Nothing is
    // set at 0x100 because that write was undone.
    expected.resize(4097);
    expected[1] = expected[2] = 0xAA;
    expected[0x200] = 't';
    expected[0x201] = 'a';
    expected[0x202] = 'v';
    expected[4094] = 0xBB;
    expected[4095] = 0xCC;
    expected[4096] = 0xDD;
    const EditBuffer& buffer = window->state().upperPane;
    // Asks for 16 bytes more than expected, so a buffer that grew too far fails the size check
    // instead of being cut to fit.
    std::vector<Byte> shown(expected.size() + 16);
    shown.resize(buffer.read(0, shown.size(), shown.data()));
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected) << "first difference at "
                                   << (std::mismatch(shown.begin(), shown.end(), expected.begin()).first -
                                       shown.begin());
    EXPECT_EQ(buffer.patches().count(), 3U);
    EXPECT_EQ(folder.readFile("data.bin"), countingBytes(4096)) << "the file itself is untouched";
}

TEST_F(CrashRecoveryTest, ATornLastRecordLosesOnlyThatPatch) {
    patchAndKill(PATCHING_SCRIPT, 3);
    // Power went away in the middle of the last record.
    const std::string path = journalPath();
    // The word struct is needed, since stat is also the name of the function called below.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Cuts into the record of the write at 4094 and leaves the earlier ones whole.
    ASSERT_EQ(::truncate(path.c_str(), status.st_size - 5), 0);

    MessageBoxAnswerer yes(QMessageBox::Yes);
    const auto window = startEditor();
    ASSERT_EQ(yes.texts.size(), 1U);
    const EditBuffer& buffer = window->state().upperPane;
    EXPECT_EQ(buffer.patches().count(), 2U);
    // The growth to 4097 came from the lost patch, so the size is that of the file again.
    EXPECT_EQ(buffer.size, 4096U);
    EXPECT_EQ(byteAt(buffer, 1), 0xAA);
    EXPECT_EQ(byteAt(buffer, 0x200), 't');
    EXPECT_EQ(byteAt(buffer, 4094), 4094 % 256);
}

TEST_F(CrashRecoveryTest, AJournalForAFileThatChangedIsNotReplayed) {
    patchAndKill(PATCHING_SCRIPT, 3);
    // Both the length and the contents differ now: counting starts at 7, so byte 1 is 8, where the
    // journal's first patch would put 0xAA.
    folder.writeFile("data.bin", countingBytes(4000, 7));

    MessageBoxAnswerer yes(QMessageBox::Yes);
    const auto window = startEditor();
    ASSERT_EQ(yes.texts.size(), 1U);
    EXPECT_NE(yes.texts[0].find("has changed since"), std::string::npos) << yes.texts[0];
    EXPECT_FALSE(window->state().upperPane.hasPatches());
    EXPECT_EQ(byteAt(window->state().upperPane, 1), 8);
    EXPECT_TRUE(leftJournal()) << "kept until deleted";
}

TEST_F(CrashRecoveryTest, RecoverEditsListsTheJournalAndRestoresIt) {
    patchAndKill(PATCHING_SCRIPT, 3);
    // Started without the file: nothing is asked until the list is opened.
    MessageBoxAnswerer yes(QMessageBox::Yes);
    // With no file named, the journal has nothing to be matched against at the start.
    const auto window = std::make_unique<MainWindow>(std::vector<std::string>{}, placesIn(folder));
    EXPECT_TRUE(yes.texts.empty());

    std::vector<std::string> rows;
    QTimer pressRestore;
    // runCommand does not return while the dialog is open, so the timer that reads the rows and
    // presses Restore has to be running before the call.
    QObject::connect(&pressRestore, &QTimer::timeout, [&rows] {
        auto* dialog = qobject_cast<ListDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        for (int row = 0; row < dialog->list()->count(); ++row) {
            rows.push_back(dialog->list()->item(row)->text().toStdString());
        }
        dialog->findChild<QPushButton*>(QStringLiteral("Restore"))->click();
    });
    pressRestore.start(10);
    window->runCommand(Command::RecoverEdits);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].rfind(dataPath, 0), 0U) << rows[0];
    EXPECT_NE(rows[0].find("3 patches"), std::string::npos) << rows[0];
    // The answerer was alive all along and would have kept the text of any message box.
    EXPECT_TRUE(yes.texts.empty()) << "Restore asks nothing more";
    const EditBuffer& buffer = window->state().upperPane;
    // Restoring also opened the file the journal belongs to, as the window started without one.
    EXPECT_EQ(buffer.name, dataPath);
    EXPECT_EQ(buffer.patches().count(), 3U);
    EXPECT_EQ(byteAt(buffer, 0x201), 'a');
}

} // namespace
} // namespace tav::test
