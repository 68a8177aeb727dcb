#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <unistd.h>

namespace framelift {

SingleInstance::SingleInstance() = default;
SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockPath(const QString& programFolder)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QByteArray folder = QFileInfo(programFolder).absoluteFilePath().toUtf8();
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
    return base + QStringLiteral("/framelift-%1-%2.lock").arg(getuid()).arg(hash);
}

bool SingleInstance::TryAcquire(const QString& programFolder)
{
    lock_ = std::make_unique<QLockFile>(LockPath(programFolder));
    // A lock is stale only when its process is gone, never because it is old.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

} // namespace framelift
