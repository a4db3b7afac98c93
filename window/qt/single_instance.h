#pragma once
// One running copy per user and display. The running copy listens on a
// local socket in the user's runtime folder; a second start connects, sends
// its request (show the windows, or open the files it was given) and leaves
// once the running copy has answered. The socket lives only in a private
// folder: a runtime folder that another user owns or may write to is not
// used at all, and every start then runs on its own.

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLocalServer;

namespace tav {

// The socket path in $XDG_RUNTIME_DIR, or empty when that folder is unset,
// not a folder, not owned by this user, or writable by group or others. The
// name holds the display ($WAYLAND_DISPLAY, else $DISPLAY): a copy on one
// display never takes the files of a start on another.
[[nodiscard]] QString instanceSocketPath();

enum class HandOver {
    NoRunningCopy, // nobody listens: this start becomes the running copy
    Handled,       // the running copy answered that it handled the request
    NotHandled,    // it refused, or gave no answer in time
};

// Sends request with files (paths as bytes, any but an empty one) to the
// copy listening at socketPath and waits for its answer.
[[nodiscard]] HandOver handOverToRunningCopy(const QString& socketPath, int request,
                                             const std::vector<std::string>& files = {},
                                             int timeoutMilliseconds = 5000);

// The running copy's side: each connection sends one request number with
// its files and gets back the handler's answer (non-zero: handled).
class InstanceServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<int(int request, const std::vector<std::string>& files)>;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at socketPath, replacing a socket file that nobody answers on
    // (left behind by a copy that crashed). False when a running copy
    // answers there or the socket cannot be made.
    bool listen(const QString& socketPath);

private:
    void acceptConnection();

    Handler handler_;
    QLocalServer* server_ = nullptr;
};

} // namespace tav
