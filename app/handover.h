#pragma once
// A second `framelift PATH` hands PATH to the copy that runs and ends. The
// running copy listens on a local socket beside its lock, in the user's
// private folder, and takes a path only from a process of the same user; the
// second copy talks only to a listener of the same user. Both ask the kernel
// for the other end's credentials (SO_PEERCRED), not the folder's word.
#include <QObject>
#include <QString>

class QLocalServer;

namespace framelift {

class HandOverServer : public QObject {
    Q_OBJECT
public:
    explicit HandOverServer(QObject* parent = nullptr);

    // Listens at socketPath, replacing what a crashed copy left there (the
    // caller holds the lock, so no live copy listens). False, with the reason,
    // when it cannot.
    bool Listen(const QString& socketPath, QString* reason = nullptr);

signals:
    // A path handed over by another copy of the same user.
    void PathReceived(const QString& path);

private:
    void Accept();

    QLocalServer* server_;
};

// Hands path to the copy listening at socketPath and waits for its answer.
// True when it took the path; false, with the reason, otherwise.
bool HandOverPath(const QString& socketPath, const QString& path, QString* reason = nullptr, int timeoutMs = 5000);

// The user id of the process at the other end of a connected local socket;
// -1 when the kernel does not say.
qint64 PeerUid(qintptr socketDescriptor);

} // namespace framelift
