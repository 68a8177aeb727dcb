/*
 * Implements both ends of the handover. The server rejects peers of another user and gives each
 * connection a 5-second timer. It reads a single frame, checks it, asks the handler and answers,
 * running the follow-up only when the answer went out. HandOverPath checks the path, then
 * connects, checks the listener's user and sends, all under one deadline. It then reads a single
 * answer frame, where an empty one means Taken.
 */
#include "app/handover.h"

#include "system/pathbytes.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace framelift {
namespace {

const QByteArray kMark = "FLH1";
// Four mark bytes followed by a 4-byte big-endian length.
constexpr qsizetype kHeader = 8; // the mark and the length
// A connection that says nothing for this long is dropped.
constexpr int kIdleMs = 5000;

// Why bytes cannot be a path handed over; "" when they can.
QString PathProblem(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("no path was sent");
    if (bytes.size() > kMaxHandOverPath)
        return QStringLiteral("the path is longer than %1 bytes").arg(kMaxHandOverPath);
    if (bytes.contains('\0'))
        return QStringLiteral("a path cannot hold a NUL byte");
    return {};
}

// The length a frame's header announces; -1 when it is no frame of ours.
qint64 FrameLength(const QByteArray& header)
{
    // A header shorter than 8 bytes also gives -1. The length is not bounded here, so each caller
    // compares it with kMaxHandOverPath.
    if (header.size() < kHeader || !header.startsWith(kMark))
        return -1;
    return qint64(qFromBigEndian<quint32>(header.constData() + kMark.size()));
}

} // namespace

QByteArray HandOverFrame(const QByteArray& bytes)
{
    // For a 3-byte path: "FLH1", then 00 00 00 03, then the 3 bytes, 11 bytes in all.
    QByteArray frame = kMark;
    frame.resize(kHeader);
    qToBigEndian<quint32>(quint32(bytes.size()), frame.data() + kMark.size());
    return frame + bytes;
}

qint64 PeerUid(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    // A negative descriptor or a failed getsockopt gives -1, which matches no effective user id,
    // so such a peer is treated as another user's.
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return qint64(cred.uid);
}

HandOverServer::HandOverServer(Handler handler, QObject* parent)
    : QObject(parent)
    , server_(new QLocalServer(this))
    , handler_(std::move(handler))
{
    // Restricts the socket file to the user who created it, a check made before the credentials
    // test in Accept.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &HandOverServer::Accept);
}

bool HandOverServer::Listen(const QString& socketPath, QString* reason)
{
    // Removes a socket file left behind, since listen fails on an existing one.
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
        // The timer is a child of the socket and is started once, never restarted by reads. It is
        // therefore a limit on the whole exchange counted from acceptance, and it goes away with
        // the socket.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
        idle->start(kIdleMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the context: its reads end with it.
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { Read(socket); });
        // Bytes may have come with the connection.
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void HandOverServer::Read(QLocalSocket* socket)
{
    // peek leaves the header in the buffer, so it is read again on each readyRead until the whole
    // frame is there.
    if (socket->bytesAvailable() < kHeader)
        return;
    const qint64 length = FrameLength(socket->peek(kHeader));
    if (length < 0) { // not a copy of this program: no answer
        socket->abort();
        return;
    }
    // Checked before waiting for the body, so an announced oversized frame is refused at once
    // instead of being buffered.
    if (length > kMaxHandOverPath) {
        Answer(socket, QStringLiteral("the path is longer than %1 bytes").arg(kMaxHandOverPath));
        return;
    }
    if (socket->bytesAvailable() < kHeader + length)
        return;
    socket->skip(kHeader);
    const QByteArray bytes = socket->read(length);
    // Bytes beyond the one frame mean a second message, and the whole connection is refused.
    if (socket->bytesAvailable() > 0) {
        Answer(socket, QStringLiteral("more than one path was sent"));
        return;
    }
    Verdict verdict{PathProblem(bytes), {}};
    if (verdict.refusal.isEmpty())
        verdict = handler_ ? handler_(PathFromBytes(bytes)) : Verdict{QStringLiteral("paths are not taken"), {}};
    // The follow-up runs only when the answer left whole, so nothing is done for a copy that had
    // already gone.
    if (Answer(socket, verdict.refusal) && verdict.then)
        verdict.then();
}

bool HandOverServer::Answer(QLocalSocket* socket, const QString& refusal)
{
    // One answer per connection: whatever comes after it is not read.
    disconnect(socket, &QLocalSocket::readyRead, socket, nullptr);
    socket->write(HandOverFrame(refusal.toUtf8()));
    // A few bytes into an empty socket: they go at once unless the other
    // copy has gone, and then the write fails.
    const bool sent = socket->flush() && socket->bytesToWrite() == 0 && socket->error() == QLocalSocket::UnknownSocketError;
    socket->disconnectFromServer();
    return sent;
}

HandOverResult HandOverPath(const QString& socketPath, const QString& path, QString* reason, int timeoutMs)
{
    auto fail = [reason](HandOverResult result, const QString& why) {
        if (reason)
            *reason = why;
        return result;
    };
    const QByteArray bytes = PathBytes(path);
    if (const QString problem = PathProblem(bytes); !problem.isEmpty())
        return fail(HandOverResult::CannotSend, problem);
    // One deadline covers connecting, writing and reading; each wait gets only the time that
    // remains.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return fail(HandOverResult::NoAnswer, socket.errorString());
    // The listener's user is checked too, so a path is never sent to a socket another user owns.
    if (PeerUid(socket.socketDescriptor()) != qint64(::geteuid()))
        return fail(HandOverResult::NoAnswer, QStringLiteral("the window listening there belongs to another user"));
    socket.write(HandOverFrame(bytes));
    const QString silent = QStringLiteral("the running window did not answer");
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return fail(HandOverResult::NoAnswer, silent);
    }
    // An answer that ends early, or is no frame of ours, is no answer.
    QByteArray answer;
    qint64 length = -1;
    // Until 8 bytes have come, FrameLength gives -1, which is why the size test comes first. A bad
    // mark or an oversized length ends the wait. Once the whole frame is in, any further bytes are
    // ignored.
    for (;;) {
        length = FrameLength(answer);
        if (answer.size() >= kHeader && (length < 0 || length > kMaxHandOverPath))
            return fail(HandOverResult::NoAnswer, silent);
        if (length >= 0 && answer.size() >= kHeader + length)
            break;
        if (socket.bytesAvailable() == 0
            && (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))))
            return fail(HandOverResult::NoAnswer, silent);
        answer += socket.readAll();
    }
    const QString refusal = QString::fromUtf8(answer.mid(kHeader, length));
    // An empty refusal, a frame of length 0, means the running window took the path.
    return refusal.isEmpty() ? HandOverResult::Taken : fail(HandOverResult::Refused, refusal);
}

} // namespace framelift
