#include "app/handover.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace framelift {
namespace {

// A path longer than this is not a path.
constexpr qsizetype kMaxMessage = 64 * 1024;
// A connection that says nothing for this long is dropped.
constexpr int kIdleMs = 5000;
const QByteArray kTaken = "ok\n";

} // namespace

qint64 PeerUid(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return qint64(cred.uid);
}

HandOverServer::HandOverServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &HandOverServer::Accept);
}

bool HandOverServer::Listen(const QString& socketPath, QString* reason)
{
    QLocalServer::removeServer(socketPath);
    if (server_->listen(socketPath))
        return true;
    if (reason)
        *reason = QStringLiteral("%1: %2").arg(socketPath, server_->errorString());
    return false;
}

void HandOverServer::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (PeerUid(socket->socketDescriptor()) != qint64(::geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
        idle->start(kIdleMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessage)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxMessage).chopped(1);
            socket->write(kTaken);
            socket->flush();
            socket->disconnectFromServer();
            const QString path = QString::fromUtf8(line);
            if (!path.isEmpty())
                emit PathReceived(path);
        });
    }
}

bool HandOverPath(const QString& socketPath, const QString& path, QString* reason, int timeoutMs)
{
    auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return fail(socket.errorString());
    if (PeerUid(socket.socketDescriptor()) != qint64(::geteuid()))
        return fail(QStringLiteral("the window listening there belongs to another user"));
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return fail(socket.errorString());
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left))
            return fail(QStringLiteral("the running window did not answer"));
        answer += socket.readAll();
    }
    return answer == kTaken ? true : fail(QStringLiteral("the running window refused the path"));
}

} // namespace framelift
