#include "app/singleinstance.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framelift {

namespace {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

SingleInstance::~SingleInstance()
{
    // Closing the descriptor releases the lock; the file stays, so a copy
    // starting at this moment never races with its removal.
    if (fd_ >= 0)
        ::close(fd_);
}

SingleInstance::Result SingleInstance::Fail(const QString& path, const QString& reason)
{
    failurePath_ = path;
    failureReason_ = reason;
    return Result::Failed;
}

SingleInstance::Result SingleInstance::TryAcquire(const QString& lockPath)
{
    if (fd_ >= 0)
        return Result::Acquired;
    if (lockPath.isEmpty())
        return Fail(lockPath, QStringLiteral("no folder only this user can write was found"));
    const QByteArray name = QFile::encodeName(lockPath);
    // No link is followed and nothing waits: a FIFO or a link in the lock's
    // place is a failure to report, not a file to use.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(lockPath, errno == ELOOP ? QStringLiteral("it is a symbolic link") : ErrnoText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(lockPath, QStringLiteral("it is not a regular file"));
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        return Fail(lockPath, QStringLiteral("it belongs to another user"));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::Running;
        return Fail(lockPath, ErrnoText(error));
    }
    fd_ = fd;
    // The holder's process number, for people looking at the file.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd_, 0) == 0)
        (void)!::write(fd_, pid.constData(), size_t(pid.size()));
    return Result::Acquired;
}

} // namespace framelift
