#pragma once
// A second `framelift PATH` hands PATH to the copy that runs and ends. The
// running copy listens on a local socket beside its lock, in the user's
// private folder, and takes a path only from a process of the same user; the
// second copy talks only to a listener of the same user. Both ask the kernel
// for the other end's credentials (SO_PEERCRED), not the folder's word.
//
// One exchange per connection, each way one frame: "FLH1", the length of
// what follows (4 bytes, big-endian), then that many bytes. The second copy
// sends the path's bytes as the file system names them; the running copy
// answers with an empty frame when it takes the path, or with why it does
// not (UTF-8). A path arrives whole or is refused, never cut at a newline or
// at a length.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace framelift {

// The longest path a frame carries.
inline constexpr qsizetype kMaxHandOverPath = 64 * 1024;

// One frame: the mark, the length, the bytes.
QByteArray HandOverFrame(const QByteArray& bytes);

class HandOverServer : public QObject {
    Q_OBJECT
public:
    // What the window says to a path: refusal is "" when it takes it,
    // otherwise why not, for the other copy to tell; then is what follows
    // (the opening, the refusal's message), run only once the answer went
    // out, so a copy that gave up waiting never sees its path acted on. The
    // handler runs while the other copy waits: then should post its work.
    struct Verdict {
        QString refusal;
        std::function<void()> then;
    };
    using Handler = std::function<Verdict(const QString& path)>;

    explicit HandOverServer(Handler handler, QObject* parent = nullptr);

    // Listens at socketPath, replacing what a crashed copy left there (the
    // caller holds the lock, so no live copy listens). False, with the reason,
    // when it cannot.
    bool Listen(const QString& socketPath, QString* reason = nullptr);

private:
    void Accept();
    void Read(QLocalSocket* socket);
    // True when the answer went out whole.
    bool Answer(QLocalSocket* socket, const QString& refusal);

    QLocalServer* server_;
    Handler handler_;
};

enum class HandOverResult {
    Taken,      // the running window took the path
    Refused,    // it answered that it does not take it, and tells the user why
    NoAnswer,   // no window could be reached, or it did not answer in time
    CannotSend, // the path cannot travel at all (too long, a NUL byte, no text here)
};

// Hands path to the copy listening at socketPath and waits for its answer.
// After anything but Taken, *reason says why.
HandOverResult HandOverPath(const QString& socketPath, const QString& path, QString* reason = nullptr,
                            int timeoutMs = 5000);

// The user id of the process at the other end of a connected local socket;
// -1 when the kernel does not say.
qint64 PeerUid(qintptr socketDescriptor);

} // namespace framelift
