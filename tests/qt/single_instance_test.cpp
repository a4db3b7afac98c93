// One running copy per user: the socket's place, the server, and two real
// processes of the program handing over.
#include "shell/dispatch.h"
#include "shell/qt/single_instance.h"
#include "tests/qt/window_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_paths.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace tav::test {
namespace {

std::string folderWithMode(TemporaryFolder& folder, const char* name, mode_t mode) {
    const std::string path = folder.makeFolder(name);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

TEST(InstanceSocketPathTest, OnlyAPrivateRuntimeFolderIsUsed) {
    TemporaryFolder folder;
    const std::string privateFolder = folderWithMode(folder, "private", 0700);
    const std::string readable = folderWithMode(folder, "readable", 0755);
    const std::string groupWritable = folderWithMode(folder, "group", 0770);
    const std::string worldWritable = folderWithMode(folder, "world", 01777);
    const std::string plainFile = folder.writeFile("file", "x");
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtimeFolder);
        const QString path = instanceSocketPath();
        if (c.used) {
            EXPECT_EQ(path, QString::fromStdString(std::string(c.runtimeFolder) + "/tav.socket"));
        } else {
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
        }
    }
}

TEST(InstanceServerTest, ReplacesAStaleSocketButNotALiveOne) {
    TemporaryFolder folder;
    const std::string socketPath = folder.pathOf("tav.socket");
    // A socket file nobody listens on, as a crashed copy leaves it.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(stale);

    InstanceServer first([](int request) { return request == SHOW_REQUEST ? 1 : 0; });
    ASSERT_TRUE(first.listen(QString::fromStdString(socketPath)));
    InstanceServer second([](int) { return 1; });
    EXPECT_FALSE(second.listen(QString::fromStdString(socketPath)));
}

TEST(InstanceServerTest, NobodyListeningMeansNoRunningCopy) {
    TemporaryFolder folder;
    EXPECT_EQ(handOverToRunningCopy(QString::fromStdString(folder.pathOf("tav.socket")), SHOW_REQUEST),
              HandOver::NoRunningCopy);
}

class TwoProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string binary = tavBinary();
        if (binary.empty() || access(binary.c_str(), X_OK) != 0) {
            GTEST_SKIP() << "the built program is missing: " << binary;
        }
        binary_ = QString::fromStdString(binary);
        runtime_ = folderWithMode(folder_, "runtime", 0700);
        folder_.makeFolder("config");
        folder_.writeFile("config/tav", "Total Runs = 5\nExit on Close = 0\n");
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime_));
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"),
                            QString::fromStdString(folder_.pathOf("config")));
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    void start(QProcess& process, const std::string& name = "data.bin") {
        process.setProcessEnvironment(environment_);
        process.setProgram(binary_);
        process.setArguments({QString::fromStdString(folder_.writeFile(name, countingBytes(64)))});
        process.start();
        ASSERT_TRUE(process.waitForStarted());
    }

    [[nodiscard]] bool socketExists() const { return access((runtime_ + "/tav.socket").c_str(), F_OK) == 0; }

    TemporaryFolder folder_;
    std::string runtime_;
    QString binary_;
    QProcessEnvironment environment_;
};

TEST_F(TwoProcessTest, SecondStartHandsOverAndExitsZero) {
    QProcess first;
    start(first);
    ASSERT_TRUE(processEventsUntil([this] { return socketExists(); })) << "the first copy never listened";

    // The notice names the file with its control bytes escaped: a name
    // holding ESC or BEL must not act on the terminal.
    QProcess second;
    start(second, "data\x1B[2J\a.bin");
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray notice = second.readAllStandardError();
    EXPECT_TRUE(notice.contains("data\\x1B[2J\\x07.bin was not opened")) << notice.toStdString();
    EXPECT_FALSE(notice.contains('\x1B'));
    EXPECT_FALSE(notice.contains('\a'));
    EXPECT_EQ(first.state(), QProcess::Running);

    // A terminated editor still ends through its shutdown: the settings are written.
    kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    const std::vector<std::uint8_t> written = folder_.readFile("config/tav");
    const std::string settings(written.begin(), written.end());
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
    editor.setWorkingDirectory(QString::fromStdString(folder_.path()));
    editor.setProgram(binary_);
    editor.setArguments({QStringLiteral("--"), QStringLiteral("-platform"), QStringLiteral("nosuch")});
    editor.start();
    ASSERT_TRUE(editor.waitForStarted());
    EXPECT_TRUE(processEventsUntil(
        [this, &editor] { return socketExists() || editor.state() != QProcess::Running; }));
    EXPECT_TRUE(socketExists()) << editor.readAllStandardError().toStdString();
    if (editor.state() == QProcess::Running) {
        kill(static_cast<pid_t>(editor.processId()), SIGTERM);
        ASSERT_TRUE(editor.waitForFinished(60000));
    }
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0);
}

TEST_F(TwoProcessTest, SecondStartExitsOneWhenTheRunningCopyRefuses) {
    InstanceServer refusing([](int) { return 0; });
    ASSERT_TRUE(refusing.listen(QString::fromStdString(runtime_ + "/tav.socket")));
    QProcess second;
    start(second);
    ASSERT_TRUE(processEventsUntil([&second] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 1);
}

} // namespace
} // namespace tav::test
