#include "system/ownfile.h"

#include "system/pathbytes.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framelift {
namespace {

// Links are followed at most this many steps, like the kernel does.
constexpr int kMaxLinkSteps = 40;

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return QStringLiteral("a file");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

QString NotRegularReason(mode_t mode)
{
    return QStringLiteral("it is %1, not a regular file").arg(KindOf(mode));
}

void SetReason(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

// Closes a descriptor when the scope ends.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens path for reading when it is a regular file. The type is checked
// before the open, so no device is opened at all, and again on the open
// descriptor, so a FIFO swapped in between is caught too. O_NONBLOCK keeps
// the open itself from waiting on a FIFO.
int OpenRegularForReading(const QByteArray& path, OwnFileStatus* status, QString* reason)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        *status = errno == ENOENT ? OwnFileStatus::Missing : OwnFileStatus::Failed;
        *reason = ErrnoText(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *status = OwnFileStatus::NotRegular;
        *reason = NotRegularReason(st.st_mode);
        return -1;
    }
    Fd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        *status = errno == ENOENT ? OwnFileStatus::Missing : OwnFileStatus::Failed;
        *reason = ErrnoText(errno);
        return -1;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *status = OwnFileStatus::NotRegular;
        *reason = NotRegularReason(st.st_mode);
        return -1;
    }
    *status = OwnFileStatus::Ok;
    return fd.release();
}

// The file a write to path lands in: path itself, or the end of the chain of
// links starting there. Missing is fine (the file is created); anything but
// a regular file at the end is refused.
bool ResolveForWriting(const QString& path, QByteArray* target, QString* reason)
{
    QByteArray current = PathBytes(path);
    for (int step = 0; step < kMaxLinkSteps; ++step) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0) {
            if (errno == ENOENT) {
                *target = current;
                return true;
            }
            SetReason(reason, ErrnoText(errno));
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            *target = current;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            SetReason(reason, NotRegularReason(st.st_mode));
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::readlink(current.constData(), buffer, sizeof buffer);
        if (n < 0 || n == ssize_t(sizeof buffer)) {
            SetReason(reason, n < 0 ? ErrnoText(errno) : QStringLiteral("the link is too long"));
            return false;
        }
        const QByteArray link(buffer, n);
        if (link.startsWith('/')) {
            current = link;
        } else {
            const qsizetype slash = current.lastIndexOf('/');
            current = (slash >= 0 ? current.left(slash + 1) : QByteArray()) + link;
        }
    }
    SetReason(reason, ErrnoText(ELOOP));
    return false;
}

bool WriteAll(int fd, const char* data, qint64 size, int* error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Writes bytes to a new file beside target and renames it over target.
bool WriteBesideAndRename(const QByteArray& target, const QByteArray& bytes, QString* reason)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    const QByteArray name = slash >= 0 ? target.mid(slash + 1) : target;
    // A new name beside the target, made with the umask's mode like any new
    // file (mkstemp's 0600 would need a umask change, which other threads
    // writing images at the same moment would see).
    QByteArray temp;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temp = folder + '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        created = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (created < 0 && errno != EEXIST)
            break;
    }
    Fd fd(created);
    if (fd.get() < 0) {
        SetReason(reason, ErrnoText(errno));
        return false;
    }
    auto fail = [&](int error) {
        ::unlink(temp.constData());
        SetReason(reason, ErrnoText(error));
        return false;
    };
    // The new file keeps the old one's permissions (and, for root, its owner).
    struct stat old {};
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd.get(), old.st_mode & 07777);
        if (::geteuid() == 0)
            (void)::fchown(fd.get(), old.st_uid, old.st_gid);
    }
    int error = 0;
    if (!WriteAll(fd.get(), bytes.constData(), bytes.size(), &error))
        return fail(error);
    if (::fsync(fd.get()) != 0)
        return fail(errno);
    if (::close(fd.release()) != 0)
        return fail(errno);
    // Checked once more right before the rename: only a regular file or
    // nothing may be replaced.
    struct stat now {};
    if (::lstat(target.constData(), &now) == 0 && !S_ISREG(now.st_mode)) {
        ::unlink(temp.constData());
        SetReason(reason, NotRegularReason(now.st_mode));
        return false;
    }
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(errno);
    return true;
}

} // namespace

OwnFileRead ReadOwnFile(const QString& path, qint64 maxBytes,
                        const std::function<bool(const QByteArray&, bool)>& enough)
{
    OwnFileRead result;
    Fd fd(OpenRegularForReading(PathBytes(path), &result.status, &result.reason));
    if (fd.get() < 0)
        return result;
    // Small chunks first: a normal file is read in one, and a long line
    // costs only what the format asks for.
    qint64 chunk = 4096;
    while (result.bytes.size() < maxBytes) {
        const qint64 want = qMin(chunk, maxBytes - result.bytes.size());
        const qsizetype had = result.bytes.size();
        result.bytes.resize(had + want);
        ssize_t n;
        do {
            n = ::read(fd.get(), result.bytes.data() + had, size_t(want));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            result.bytes.resize(had);
            result.status = OwnFileStatus::Failed;
            result.reason = ErrnoText(errno);
            return result;
        }
        result.bytes.resize(had + n);
        if (n == 0) {
            result.atEnd = true;
            break;
        }
        if (enough && enough(result.bytes, false))
            return result;
        chunk = qMin<qint64>(chunk * 2, 256 * 1024);
    }
    if (!result.atEnd) {
        // At the limit: one more byte tells a file that ends here from one that goes on.
        char probe;
        ssize_t n;
        do {
            n = ::read(fd.get(), &probe, 1);
        } while (n < 0 && errno == EINTR);
        result.atEnd = n == 0;
    }
    return result;
}

bool IsOwnRegularFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(PathBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString OwnFileKind(const QString& path)
{
    struct stat st {};
    if (::stat(PathBytes(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return KindOf(st.st_mode);
}

bool ReplaceOwnFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    QByteArray target;
    if (!ResolveForWriting(path, &target, reason))
        return false;
    return WriteBesideAndRename(target, bytes, reason);
}

namespace {

// Holds an flock until it goes.
class FileLock {
public:
    explicit FileLock(int fd)
        : fd_(fd)
    {
        int r;
        do {
            r = ::flock(fd_, LOCK_EX);
        } while (r != 0 && errno == EINTR);
        held_ = r == 0;
    }
    ~FileLock()
    {
        if (held_)
            (void)::flock(fd_, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

bool Append(const QString& path, const QByteArray& bytes, const QByteArray* firstRecord, QString* reason)
{
    const QByteArray name = PathBytes(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        SetReason(reason, NotRegularReason(st.st_mode));
        return false;
    }
    Fd fd(::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        SetReason(reason, ErrnoText(errno));
        return false;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetReason(reason, NotRegularReason(st.st_mode));
        return false;
    }
    QByteArray record = bytes;
    std::optional<FileLock> lock;
    if (firstRecord) {
        lock.emplace(fd.get());
        if (!lock->held()) {
            SetReason(reason, ErrnoText(errno));
            return false;
        }
        // Under the lock the size is the file's own: nobody else appends meanwhile.
        if (::fstat(fd.get(), &st) != 0) {
            SetReason(reason, ErrnoText(errno));
            return false;
        }
        if (st.st_size == 0) {
            record = *firstRecord + bytes;
        } else {
            // A record torn by a crash (of the system: a process's own write
            // is whole or taken back) is closed, so this one starts a line.
            char lastByte = '\n';
            const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (reader >= 0) {
                if (::pread(reader, &lastByte, 1, st.st_size - 1) != 1)
                    lastByte = '\n';
                ::close(reader);
            }
            if (lastByte != '\n')
                record = "\r\n" + bytes;
        }
    }
    ssize_t n;
    do {
        n = ::write(fd.get(), record.constData(), size_t(record.size()));
    } while (n < 0 && errno == EINTR);
    if (n == record.size())
        return true;
    const int error = n < 0 ? errno : ENOSPC;
    if (n > 0) {
        // Take the torn part back, so the next record starts on a line of its own.
        const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
        if (end >= n)
            (void)::ftruncate(fd.get(), end - n);
    }
    SetReason(reason, ErrnoText(error));
    return false;
}

} // namespace

bool AppendOwnFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    return Append(path, bytes, nullptr, reason);
}

bool AppendSharedRecord(const QString& path, const QByteArray& record, const QByteArray& firstRecord, QString* reason)
{
    return Append(path, record, &firstRecord, reason);
}

bool BackUpOwnFile(const QString& path, const QString& backupPath, QString* reason)
{
    QByteArray backup;
    if (!ResolveForWriting(backupPath, &backup, reason))
        return false;
    OwnFileStatus status;
    QString why;
    Fd in(OpenRegularForReading(PathBytes(path), &status, &why));
    if (in.get() < 0) {
        SetReason(reason, why);
        return false;
    }
    // Copied whole, through the same write-beside-and-rename as every save.
    // A settings file is small; one past this size is not worth a copy.
    constexpr qsizetype kMaxBackupBytes = 64 * 1024 * 1024;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetReason(reason, ErrnoText(errno));
            return false;
        }
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxBackupBytes) {
            SetReason(reason, QStringLiteral("it is too large to keep a copy"));
            return false;
        }
        bytes.append(buffer, n);
    }
    return WriteBesideAndRename(backup, bytes, reason);
}

} // namespace framelift
