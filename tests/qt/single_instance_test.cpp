// One running copy per user and display: the socket's place, the server,
// the request's words, and real processes of the program handing over.
#include "commands/dispatch.h"
#include "window/qt/single_instance.h"
#include "tests/qt/window_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include "window/qt/static_controls.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tav::test {
namespace {

// chmod sets the bits exactly as given. A mode passed when a folder is made is trimmed by the
// umask, so under the common 022 a folder meant as 0770 would come out as 0750 and the group case
// would test nothing. A failed chmod is reported, but the path is still returned.
std::string folderWithMode(TemporaryFolder& folder, const char* name, mode_t mode) {
    std::string path = folder.makeFolder(name);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

// Write permission decides, not read permission: 0755 is accepted, while 0770 and 01777 are
// refused, the latter in spite of its sticky bit. The other rows are refused because the value is
// no absolute path to an existing folder.
TEST(InstanceSocketPathTest, OnlyAPrivateRuntimeFolderIsUsed) {
    TemporaryFolder folder;
    const std::string privateFolder = folderWithMode(folder, "private", 0700);
    const std::string readable = folderWithMode(folder, "readable", 0755);
    const std::string groupWritable = folderWithMode(folder, "group", 0770);
    const std::string worldWritable = folderWithMode(folder, "world", 01777);
    const std::string plainFile = folder.writeFile("file", "x");
    // The pointers are borrowed from the strings above, which must outlive the table. A null
    // runtimeFolder stands for the variable not being set.
    struct Case {
        const char* name;
        const char* runtimeFolder;
        bool used;
    };
    const Case cases[] = {
        {"private", privateFolder.c_str(), true},
        {"readable by others but not writable", readable.c_str(), true},
        {"writable by the group", groupWritable.c_str(), false},
        {"writable by everyone (like /tmp)", worldWritable.c_str(), false},
        {"a file, not a folder", plainFile.c_str(), false},
        {"relative", "runtime", false},
        {"missing", "/nonexistent/runtime", false},
        {"unset", nullptr, false},
    };
    // With neither display variable set, the socket's name carries no display part, so the
    // expected file is plain "tav.socket" in each accepted case.
    const ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnvironment noDisplay("DISPLAY", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtimeFolder);
        const QString path = instanceSocketPath();
        if (c.used) {
            EXPECT_EQ(path, QString::fromStdString(std::string(c.runtimeFolder) + "/tav.socket"));
        } else {
            // An empty path is the answer for "no usable folder"; the path is printed so a failure
            // shows what was accepted instead.
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
        }
    }
}

// The Wayland name wins when both variables are set, and an empty one counts as unset, so "" with
// "localhost:10.0" falls back to the X11 name. Each slash becomes an underscore, which keeps a
// Wayland value given as a full path inside the runtime folder: "/run/user/1000/wayland-0" turns
// into "_run_user_1000_wayland-0". The X11 text is kept whole, screen number included.
TEST(InstanceSocketPathTest, EachDisplayHasASocketOfItsOwn) {
    TemporaryFolder folder;
    const std::string runtime = folderWithMode(folder, "runtime", 0700);
    const ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.c_str());
    struct Case {
        const char* wayland;
        const char* x11;
        const char* socketName;
    };
    const Case cases[] = {
        {nullptr, ":0", "tav-:0.socket"},
        {nullptr, ":1.0", "tav-:1.0.socket"},
        {"", "localhost:10.0", "tav-localhost:10.0.socket"},
        {"wayland-1", ":0", "tav-wayland-1.socket"},
        {"/run/user/1000/wayland-0", nullptr, "tav-_run_user_1000_wayland-0.socket"},
        {nullptr, nullptr, "tav.socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.socketName);
        const ScopedEnvironment wayland("WAYLAND_DISPLAY", c.wayland);
        const ScopedEnvironment x11("DISPLAY", c.x11);
        EXPECT_EQ(instanceSocketPath(), QString::fromStdString(runtime + "/" + c.socketName));
    }
}

TEST(InstanceServerTest, ReplacesAStaleSocketButNotALiveOne) {
    TemporaryFolder folder;
    const std::string socketPath = folder.pathOf("tav.socket");
    // A socket file nobody listens on, as a crashed copy leaves it.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, so that the copy below, which stops one byte short of the array, leaves the
    // path terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Closing the descriptor does not remove the name that bind made in the file system. The file
    // stays behind, and a connection to it is refused.
    close(stale);

    InstanceServer first(
        [](int request, const std::vector<std::string>&) { return request == SHOW_REQUEST ? 1 : 0; });
    ASSERT_TRUE(first.listen(QString::fromStdString(socketPath)));
    // The first server is still in scope and listening here. If it were destroyed before this
    // point, the second attempt would no longer meet a live socket.
    InstanceServer second([](int, const std::vector<std::string>&) { return 1; });
    EXPECT_FALSE(second.listen(QString::fromStdString(socketPath)));
}

// The second start blocks on its answer, so it runs on a thread of its own
// while this one serves.
HandOver handOverBeside(InstanceServer&, const std::string& socketPath, int request,
                        const std::vector<std::string>& files) {
    // Both variables are written by the thread through references, so they must stay alive until
    // the join below.
    HandOver result = HandOver::NotHandled;
    bool done = false;
    std::thread sender([&] {
        result = handOverToRunningCopy(QString::fromStdString(socketPath), request, files);
        done = true;
    });
    // The server answers from this thread's event loop. Joining straight away would leave the
    // sender waiting for an answer that nobody is free to give.
    processEventsUntil([&] { return done; });
    // Needed even if the wait above ran out, because destroying a std::thread that is still
    // joinable ends the program. The result is read after the join, when the thread's write is
    // complete.
    sender.join();
    return result;
}

TEST(InstanceServerTest, FilesArriveByteForByte) {
    TemporaryFolder folder;
    const std::string socketPath = folder.pathOf("tav.socket");
    int receivedRequest = 0;
    std::vector<std::string> received;
    // The handler's return value travels back to the sender: 1 makes the hand-over Handled. It
    // keeps copies of what arrived, in variables declared before the server so that they outlive
    // it.
    InstanceServer server([&](int request, const std::vector<std::string>& files) {
        receivedRequest = request;
        received = files;
        return 1;
    });
    ASSERT_TRUE(server.listen(QString::fromStdString(socketPath)));
    // Names with the request's own separators in them, and bytes that are
    // no UTF-8 at all.
    const std::vector<std::string> files{"/tmp/a b\nc%20d", std::string("/tmp/\xFF\xFE\x01.bin", 12)};
    // The second name is built with an explicit length of 12: five bytes of "/tmp/", three raw
    // bytes and four of ".bin". Both names must come back unchanged.
    EXPECT_EQ(handOverBeside(server, socketPath, OPEN_REQUEST, files), HandOver::Handled);
    EXPECT_EQ(receivedRequest, OPEN_REQUEST);
    EXPECT_EQ(received, files);

    // A request without files must arrive as an empty list. The names left from the first request
    // would still be in the variable if the handler had not run again.
    EXPECT_EQ(handOverBeside(server, socketPath, SHOW_REQUEST, {}), HandOver::Handled);
    EXPECT_EQ(receivedRequest, SHOW_REQUEST);
    EXPECT_TRUE(received.empty());
}

TEST(InstanceServerTest, NobodyListeningMeansNoRunningCopy) {
    TemporaryFolder folder;
    EXPECT_EQ(handOverToRunningCopy(QString::fromStdString(folder.pathOf("tav.socket")), SHOW_REQUEST),
              HandOver::NoRunningCopy);
}

// Runs the built program in processes that share one private runtime folder and one settings
// folder. Sharing the environment is what lets a second start find the first one's socket, and
// keeps both away from the user's own running copy and settings.
class TwoProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string binary = tavBinary();
        // The skip returns from this SetUp alone, so a derived fixture has to ask IsSkipped()
        // before it goes on with its own.
        if (binary.empty() || access(binary.c_str(), X_OK) != 0) {
            GTEST_SKIP() << "the built program is missing: " << binary;
        }
        binary_ = QString::fromStdString(binary);
        // Mode 0700 is needed: a folder that others may write to would be refused, and the program
        // would have no socket to offer.
        runtime_ = folderWithMode(folder_, "runtime", 0700);
        folder_.makeFolder("config");
        // Known starting values for the check after shutdown: a run counted on top of 5 must be
        // written back as 6, and the 0 must survive.
        folder_.writeFile("config/tav", "Total Runs = 5\nExit on Close = 0\n");
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime_));
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"),
                            QString::fromStdString(folder_.pathOf("config")));
        // Qt's offscreen platform lets the program make its windows without a display server.
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No display: the socket is the runtime folder's "tav.socket".
        environment_.remove(QStringLiteral("DISPLAY"));
        environment_.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }

    // Writes a 64-byte file and passes its full path as the only argument. The ASSERT ends just
    // this helper, so the caller carries on after a failed start.
    void start(QProcess& process, const std::string& name = "data.bin") {
        process.setProcessEnvironment(environment_);
        process.setProgram(binary_);
        process.setArguments({QString::fromStdString(folder_.writeFile(name, countingBytes(64)))});
        process.start();
        ASSERT_TRUE(process.waitForStarted());
    }

    // Tells that the file exists, not that anyone is listening on it.
    [[nodiscard]] bool socketExists() const { return access((runtime_ + "/tav.socket").c_str(), F_OK) == 0; }

    TemporaryFolder folder_;
    std::string runtime_;
    QString binary_;
    QProcessEnvironment environment_;
};

// Whether process holds path open: a buffer keeps its file's descriptor.
bool holdsOpen(qint64 process, const std::string& path) {
    // With an error code given, a process that has gone yields an empty listing and the answer
    // false, not an exception.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        std::error_code linkError;
        // The kernel's link gives the resolved file, so path must be absolute and free of symbolic
        // links to match. A descriptor closed since the listing gives an empty link, which matches
        // no real path.
        if (std::filesystem::read_symlink(entry.path(), linkError) == path) {
            return true;
        }
    }
    return false;
}

TEST_F(TwoProcessTest, SecondStartHandsOverAndExitsZero) {
    QProcess first;
    start(first);
    // Started any earlier, the second process could find no socket and become an editor itself
    // instead of handing over.
    ASSERT_TRUE(processEventsUntil([this] { return socketExists(); })) << "the first copy never listened";

    // The running copy takes the file: the second start has nothing to say.
    QProcess second;
    start(second, "second.bin");
    // Blocking is fine here because the copy that answers is a process of its own and needs no
    // events from this one.
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardError().toStdString(), "");
    EXPECT_EQ(first.state(), QProcess::Running);
    // The running copy opened the file the second start named.
    const std::string handedOver = folder_.pathOf("second.bin");
    EXPECT_TRUE(processEventsUntil([&] { return holdsOpen(first.processId(), handedOver); }));

    // A terminated editor still ends through its shutdown: the settings are written.
    kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    const std::vector<std::uint8_t> written = folder_.readFile("config/tav");
    const std::string settings(written.begin(), written.end());
    // The padding before "=" differs from the seeded file, so a match also proves that the
    // settings were written anew and not just left in place.
    EXPECT_NE(settings.find("Total Runs       = 6\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Exit on Close    = 0\n"), std::string::npos) << settings;
    EXPECT_FALSE(socketExists());
}

TEST_F(TwoProcessTest, ArgumentsThatLookLikeToolkitOptionsAreOnlyFiles) {
    // Handed to the toolkit, "-platform nosuch" would make it look for a
    // platform of that name and abort before any window exists.
    folder_.writeFile("-platform", countingBytes(16));
    folder_.writeFile("nosuch", countingBytes(16));
    QProcess editor;
    editor.setProcessEnvironment(environment_);
    // The names are relative, so the editor has to start in the folder that holds both files.
    editor.setWorkingDirectory(QString::fromStdString(folder_.path()));
    editor.setProgram(binary_);
    editor.setArguments({QStringLiteral("--"), QStringLiteral("-platform"), QStringLiteral("nosuch")});
    editor.start();
    ASSERT_TRUE(editor.waitForStarted());
    // An editor that dies early ends the wait at once, and the check below then prints its error
    // output.
    EXPECT_TRUE(processEventsUntil(
        [this, &editor] { return socketExists() || editor.state() != QProcess::Running; }));
    EXPECT_TRUE(socketExists()) << editor.readAllStandardError().toStdString();
    // For a process that has ended, processId() is 0, and kill with 0 would signal this test's
    // whole process group.
    if (editor.state() == QProcess::Running) {
        kill(static_cast<pid_t>(editor.processId()), SIGTERM);
        ASSERT_TRUE(editor.waitForFinished(60000));
    }
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0);
}

TEST_F(TwoProcessTest, SecondStartExitsOneWhenTheRunningCopyRefuses) {
    // This process plays the running copy; answering 0 refuses each request.
    InstanceServer refusing([](int, const std::vector<std::string>&) { return 0; });
    ASSERT_TRUE(refusing.listen(QString::fromStdString(runtime_ + "/tav.socket")));
    // The notice names the file with its control bytes escaped: a name
    // holding ESC or BEL must not act on the terminal.
    QProcess second;
    start(second, "data\x1B[2J\a.bin");
    // The refusing server lives on this thread, so events have to run while the second start
    // waits. A blocking waitForFinished would keep the answer from being sent.
    ASSERT_TRUE(processEventsUntil([&second] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 1);
    const QByteArray notice = second.readAllStandardError();
    // ESC is written as the four characters \x1B and BEL as \x07, while the printable "[2J"
    // between them stays as it is.
    EXPECT_TRUE(notice.contains("data\\x1B[2J\\x07.bin was not opened")) << notice.toStdString();
    EXPECT_FALSE(notice.contains('\x1B'));
    EXPECT_FALSE(notice.contains('\a'));
}

// The running copy is a real window in this process; the second start is
// the real program, started in another folder with a relative name.
class HandOverToWindowTest : public TwoProcessTest {
protected:
    void SetUp() override {
        TwoProcessTest::SetUp();
        // The base class's skip only left its own SetUp. Without this check a window would be
        // built for a test that is not going to run.
        if (IsSkipped()) {
            return;
        }
        window_ = std::make_unique<MainWindow>(
            std::vector<std::string>{folder_.writeFile("first.bin", "AAAA")}, placesIn(folder_));
        window_->show();
        // The window's own return value becomes the answer to the second process, so a refusal by
        // the window turns into that process's exit code 1.
        server_ =
            std::make_unique<InstanceServer>([this](int request, const std::vector<std::string>& files) {
                return window_->windowRequest(request, files);
            });
        ASSERT_TRUE(server_->listen(QString::fromStdString(runtime_ + "/tav.socket")));
    }
    void TearDown() override {
        // The server goes first because its handler calls into the window. The window is null when
        // SetUp was skipped.
        server_.reset();
        if (window_) {
            window_->shutdown();
        }
    }

    // Runs "tav NAMES..." in the folder "elsewhere" and gives its exit code.
    int startSecond(const QStringList& names) {
        QProcess second;
        second.setProcessEnvironment(environment_);
        // The test must have made "elsewhere" before calling this. Relative names have to be
        // resolved against it and not against this process's folder.
        second.setWorkingDirectory(QString::fromStdString(folder_.pathOf("elsewhere")));
        second.setProgram(binary_);
        second.setArguments(names);
        second.start();
        EXPECT_TRUE(second.waitForStarted());
        // The request is served by this same thread, so its events must run until the process
        // ends.
        EXPECT_TRUE(processEventsUntil([&second] { return second.state() == QProcess::NotRunning; }));
        return second.exitCode();
    }

    std::unique_ptr<MainWindow> window_;
    // Declared after window_, so it is also destroyed before it.
    std::unique_ptr<InstanceServer> server_;
};

TEST_F(HandOverToWindowTest, TheRunningWindowOpensTheFileAfterAskingAboutPatches) {
    folder_.makeFolder("elsewhere");
    folder_.writeFile("elsewhere/second.bin", "BBBBBB");
    AppState& state = window_->state();
    // Hidden so that the visibility check further down proves the request brought the window back.
    window_->hide();
    QCoreApplication::processEvents();
    // The file goes to the pane the user last worked in; the other keeps its own.
    BufferPane& active = *state.activePane;
    const PaneSlot slot = state.slotOf(active);
    const PaneSlot otherSlot = slot == PaneSlot::Upper ? PaneSlot::Lower : PaneSlot::Upper;
    const QString otherTitle = window_->title(otherSlot)->text();
    const Byte byte = 0x55;
    // An unsaved patch is what makes opening another file ask first. The answer No drops it, hence
    // no patches at the end.
    active.addPatch(0, 1, &byte);
    std::vector<std::string> asked;
    window_->setMessageResponder([&](const MessageRequest& request) {
        asked.push_back(request.text);
        return MessageAnswer::No;
    });

    EXPECT_EQ(startSecond({QStringLiteral("second.bin")}), 0);
    // The second process may have its answer before the file is open, so wait for the size to go
    // from the 4 bytes of "AAAA" to the 6 of "BBBBBB".
    ASSERT_TRUE(processEventsUntil([&] { return active.size == 6; }));
    EXPECT_EQ(asked, std::vector<std::string>{"Do you want to save changes?"});
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->title(slot)->text(), QStringLiteral("second.bin"));
    EXPECT_EQ(window_->title(otherSlot)->text(), otherTitle);
    EXPECT_EQ(byteAt(active, 0), 'B');
    EXPECT_FALSE(active.hasPatches());
    EXPECT_EQ(state.activePane, &active);
}

TEST_F(HandOverToWindowTest, ACancelKeepsThePatchesAndAMissingFileIsSaid) {
    folder_.makeFolder("elsewhere");
    AppState& state = window_->state();
    const Byte byte = 0x55;
    state.upperPane.addPatch(0, 1, &byte);
    std::vector<MessageRequest> asked;
    window_->setMessageResponder([&](const MessageRequest& request) {
        asked.push_back(request);
        return MessageAnswer::Cancel;
    });
    // Exit code 0 means that the request was taken over, not that a file was opened: here the user
    // cancels and the pane stays as it was.
    EXPECT_EQ(startSecond({QStringLiteral("second.bin")}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(window_->title(PaneSlot::Upper)->text(), QStringLiteral("first.bin"));
    EXPECT_TRUE(state.upperPane.hasPatches());

    // With no patches left there is nothing to ask about, so the first message recorded next is
    // the one about the missing file.
    state.upperPane.undoAll();
    asked.clear();
    EXPECT_EQ(startSecond({QStringLiteral("missing.bin")}), 0);
    ASSERT_TRUE(processEventsUntil([&] { return !asked.empty(); }));
    EXPECT_EQ(asked.front().text, "Cannot open the file!");
    // The message holds the full path, which shows that the bare name was joined to the second
    // process's working folder.
    EXPECT_NE(asked.front().detail.find(folder_.pathOf("elsewhere/missing.bin")), std::string::npos)
        << asked.front().detail;
}

TEST_F(HandOverToWindowTest, TwoFilesFillBothPanesAndABusyWindowRefuses) {
    folder_.makeFolder("elsewhere");
    folder_.writeFile("elsewhere/one.bin", "11");
    folder_.writeFile("elsewhere/two.bin", "222");
    AppState& state = window_->state();
    // A minimised window comes back to the front with the files.
    window_->showMinimized();
    ASSERT_TRUE(processEventsUntil([this] { return window_->isMinimized(); }));
    EXPECT_EQ(startSecond({QStringLiteral("one.bin"), QStringLiteral("two.bin")}), 0);
    // The names fill the panes in order, so the lower one gets the three bytes of "222". The upper
    // pane is the active one afterwards.
    ASSERT_TRUE(processEventsUntil([&] { return state.lowerPane.size == 3; }));
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->title(PaneSlot::Upper)->text(), QStringLiteral("one.bin"));
    EXPECT_EQ(window_->title(PaneSlot::Lower)->text(), QStringLiteral("two.bin"));
    EXPECT_EQ(state.activePane, &state.upperPane);

    // While work runs a buffer must not change under it.
    state.workRunning = true;
    // The refusal reaches the second process as exit code 1, and the upper pane must still show
    // the earlier file.
    EXPECT_EQ(startSecond({QStringLiteral("two.bin")}), 1);
    // Put back before TearDown, so that shutdown meets an idle window.
    state.workRunning = false;
    EXPECT_EQ(window_->title(PaneSlot::Upper)->text(), QStringLiteral("one.bin"));
}

} // namespace
} // namespace tav::test
