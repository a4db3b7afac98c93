#include "window/qt/single_instance.h"

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace tav {

namespace {

constexpr int CONNECT_TIMEOUT_MILLISECONDS = 1000;
// A request is one line: the request number, then each file percent-encoded
// after a space, so that no byte of a name can end the line or the word.
// Two names of the longest path the system takes fit; more is not ours.
constexpr qint64 REQUEST_LINE_LIMIT = 64 + 2 * 3 * 4096;
// The answer is a small decimal number.
constexpr qint64 ANSWER_LINE_LIMIT = 32;
// Socket addresses hold 108 bytes: a long display name is cut.
constexpr qsizetype DISPLAY_NAME_LIMIT = 32;

bool isPrivateFolder(const char* path) {
    struct stat status {};
    if (path == nullptr || path[0] != '/' || stat(path, &status) != 0) {
        return false;
    }
    return S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The display this start shows its window on, as a part of a file name:
// "wayland-0", ":0", "" when there is none (the offscreen platform). A
// Wayland display may be given as a path; its slashes become underscores.
QString displayPart() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') {
            continue;
        }
        QString part = QString::fromLocal8Bit(value).left(DISPLAY_NAME_LIMIT);
        for (QChar& character : part) {
            if (!character.isLetterOrNumber() && character != u'.' && character != u':' &&
                character != u'-') {
                character = u'_';
            }
        }
        return part;
    }
    return {};
}

} // namespace

QString instanceSocketPath() {
    const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    if (!isPrivateFolder(runtimeFolder)) {
        return {};
    }
    const QString display = displayPart();
    const QString name = display.isEmpty() ? QStringLiteral("tav.socket")
                                           : QStringLiteral("tav-") + display + QStringLiteral(".socket");
    return QString::fromLocal8Bit(runtimeFolder) + u'/' + name;
}

HandOver handOverToRunningCopy(const QString& socketPath, int request, const std::vector<std::string>& files,
                               int timeoutMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(CONNECT_TIMEOUT_MILLISECONDS)) {
        return HandOver::NoRunningCopy;
    }
    QByteArray line = QByteArray::number(request);
    for (const std::string& file : files) {
        line += ' ' + QByteArray(file.data(), static_cast<qsizetype>(file.size())).toPercentEncoding();
    }
    if (line.size() >= REQUEST_LINE_LIMIT) {
        return HandOver::NotHandled;
    }
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) {
        return HandOver::NotHandled;
    }
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMilliseconds)) {
        answer += socket.readAll();
        if (answer.size() > ANSWER_LINE_LIMIT) {
            return HandOver::NotHandled;
        }
    }
    bool isNumber = false;
    const int result = answer.trimmed().toInt(&isNumber);
    return isNumber && result != 0 ? HandOver::Handled : HandOver::NotHandled;
}

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::acceptConnection);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socketPath) {
    // The server puts its socket in place with a rename, which would
    // silently take the place of a running copy's socket: ask first.
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(CONNECT_TIMEOUT_MILLISECONDS)) {
        return false;
    }
    // A socket file nobody answers on is what a crashed copy leaves behind.
    QLocalServer::removeServer(socketPath);
    return server_->listen(socketPath);
}

void InstanceServer::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > REQUEST_LINE_LIMIT) {
                    socket->disconnectFromServer();
                }
                return;
            }
            const QList<QByteArray> words = socket->readLine(REQUEST_LINE_LIMIT).trimmed().split(' ');
            bool isNumber = false;
            const int request = words.front().toInt(&isNumber);
            std::vector<std::string> files;
            for (qsizetype i = 1; i < words.size(); ++i) {
                const QByteArray file = QByteArray::fromPercentEncoding(words[i]);
                if (file.isEmpty()) {
                    isNumber = false;
                    break;
                }
                files.emplace_back(file.constData(), static_cast<std::size_t>(file.size()));
            }
            const int answer = isNumber ? handler_(request, files) : 0;
            socket->write(QByteArray::number(answer) + '\n');
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

} // namespace tav
