/*
 * Passes a request from a second start of the program to the copy already running, over a local
 * socket. handOverToRunningCopy connects, sends one decimal line and waits for one decimal line
 * back; InstanceServer takes connections in its event loop, gives the number to handler_ and
 * writes back what that returns. An answer of 0 means the request was not handled. Both sides must
 * be given the same socket path.
 */
#include "shell/qt/single_instance.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace tav {

namespace {

constexpr int CONNECT_TIMEOUT_MILLISECONDS = 1000;
// A request line is a small decimal number; anything longer is not ours.
constexpr qint64 REQUEST_LINE_LIMIT = 32;

// Turns down an unset or relative path, and a folder that another user owns or that group or
// others may write to: mode 0755 passes, 0775 does not.
bool isPrivateFolder(const char* path) {
    struct stat status {};
    if (path == nullptr || path[0] != '/' || stat(path, &status) != 0) {
        return false;
    }
    return S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

QString instanceSocketPath() {
    const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    if (!isPrivateFolder(runtimeFolder)) {
        return {};
    }
    return QString::fromLocal8Bit(runtimeFolder) + QStringLiteral("/tav.socket");
}

HandOver handOverToRunningCopy(const QString& socketPath, int request, int timeoutMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(CONNECT_TIMEOUT_MILLISECONDS)) {
        return HandOver::NoRunningCopy;
    }
    socket.write(QByteArray::number(request) + '\n');
    // A copy has accepted the connection by now, so failures from here on are NotHandled and no
    // longer NoRunningCopy.
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) {
        return HandOver::NotHandled;
    }
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMilliseconds)) {
        answer += socket.readAll();
        if (answer.size() > REQUEST_LINE_LIMIT) {
            return HandOver::NotHandled;
        }
    }
    // toInt leaves isNumber false for empty text, so a wait that brought nothing ends as
    // NotHandled, just as an answer of 0 does.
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
    // One signal may stand for several waiting clients, so take them until none is left.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // A line can arrive in pieces: wait for its newline, but drop a client that has sent
            // more than 32 bytes without one.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > REQUEST_LINE_LIMIT) {
                    socket->disconnectFromServer();
                }
                return;
            }
            bool isNumber = false;
            const int request = socket->readLine(REQUEST_LINE_LIMIT).trimmed().toInt(&isNumber);
            const int answer = isNumber ? handler_(request) : 0;
            socket->write(QByteArray::number(answer) + '\n');
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

} // namespace tav
