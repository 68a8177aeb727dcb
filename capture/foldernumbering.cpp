#include "capture/foldernumbering.h"

#include "system/filenames.h"
#include "system/pathbytes.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h> // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace framelift {

SaveProblem ProblemOfErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return SaveProblem::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return SaveProblem::NoPermission;
    case ENOENT:
        return SaveProblem::FolderMissing;
    case ENOTDIR:
    case EEXIST:
        return SaveProblem::NotAFolder;
    default:
        return SaveProblem::Other;
    }
}

namespace {

CaptureFailure failureOf(const QString& folder, int error)
{
    return {folder, ProblemOfErrno(error), error, QString::fromLocal8Bit(std::strerror(error))};
}

// The number of a byte name of prefix, as ImageNumberOf: the name
// CaptureFileName gives, read back.
int numberOf(const char* name, const QByteArray& prefix)
{
    static const QByteArray extensions[] = {ImageExtension(ImageFormat::Png).toLatin1(),
                                            ImageExtension(ImageFormat::Jpeg).toLatin1()};
    const size_t length = std::strlen(name);
    const size_t p = size_t(prefix.size());
    if (length <= p + kImageNumberDigits || std::memcmp(name, prefix.constData(), p) != 0)
        return 0;
    const char* ext = name + p + kImageNumberDigits;
    if (std::none_of(std::begin(extensions), std::end(extensions),
                     [ext](const QByteArray& e) { return std::strcmp(ext, e.constData()) == 0; }))
        return 0;
    int n = 0;
    for (size_t i = p; i < p + kImageNumberDigits; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

bool processRuns(qint64 pid)
{
    // A process of another user answers EPERM: it runs.
    return pid == getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// The highest number of prefix in the open folder; the temporary files of
// processes that no longer run are removed on the way when sweep is set.
int scanFolder(int folderFd, const QByteArray& prefix, bool sweep)
{
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    int highest = 0;
    while (const dirent* entry = ::readdir(dir)) {
        highest = std::max(highest, numberOf(entry->d_name, prefix));
        if (sweep && entry->d_name[0] == '.') {
            const qint64 owner = TemporaryFileOwner(PathFromBytes(entry->d_name));
            if (owner > 0 && !processRuns(owner))
                ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
    return highest;
}

// Gives an unnamed file its name without ever replacing an existing file;
// errno tells why not. Linking through /proc works for any user; the
// descriptor itself (AT_EMPTY_PATH) only for one allowed to read any file.
bool linkNoReplace(int fileFd, int folderFd, const char* to)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fileFd);
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, to, AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM && errno != EXDEV)
        return false;
    return ::linkat(fileFd, "", folderFd, to, AT_EMPTY_PATH) == 0;
}

// Renames without ever replacing an existing file; errno tells why not.
bool renameNoReplace(int fd, const char* from, const char* to)
{
    if (::renameat2(fd, from, fd, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without the flag: a hard link fails the same way on an existing name.
    if (::linkat(fd, from, fd, to, 0) != 0)
        return false;
    ::unlinkat(fd, from, 0);
    return true;
}

// Holds the folder's lock while a number is claimed: every program that
// numbers images here (another copy of this one saving the other format)
// claims under it, so a number is taken once, whatever the extension. A
// file system without locks numbers without it: the name's own claim
// (never replacing a file) still holds.
class FolderClaim {
public:
    explicit FolderClaim(int folderFd) : fd_(folderFd)
    {
        int r;
        do
            r = ::flock(fd_, LOCK_EX);
        while (r != 0 && errno == EINTR);
        locked_ = r == 0;
    }
    ~FolderClaim() { Release(); }
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;
    // Lets go before the folder's descriptor is closed: a later unlock could
    // reach another file given the same descriptor number meanwhile.
    void Release()
    {
        if (locked_)
            ::flock(fd_, LOCK_UN);
        locked_ = false;
    }

private:
    int fd_;
    bool locked_ = false;
};

// True when the folder holds an entry of that name (of whatever kind).
bool entryExists(int folderFd, const QByteArray& name)
{
    struct stat st {};
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

} // namespace

QString CaptureFileName(const QString& prefix, int number, ImageFormat format)
{
    return prefix + QStringLiteral("%1").arg(number, kImageNumberDigits, 10, QLatin1Char('0')) + ImageExtension(format);
}

NameProblem PrefixProblem(const QString& prefix)
{
    // Room for the five digits and the extension (".png" and ".jpg" alike).
    static const int kNumberAndExtension = int(CaptureFileName(QString(), 1, ImageFormat::Png).size());
    return prefix.isEmpty() ? NameProblem::None : ProblemOfNameStart(prefix, kNumberAndExtension);
}

bool IsUsablePrefix(const QString& prefix)
{
    return PrefixProblem(prefix) == NameProblem::None;
}

int ImageNumberOf(const QString& name, const QString& prefix)
{
    return numberOf(PathBytes(name).constData(), PathBytes(prefix));
}

int HighestImageNumber(const QString& folder, const QString& prefix)
{
    const int fd = ::open(PathBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int highest = scanFolder(fd, PathBytes(prefix), false);
    ::close(fd);
    return highest;
}

QString TemporaryFileName(qint64 pid, quint64 serial)
{
    return QStringLiteral(".framelift-%1-%2.tmp").arg(pid).arg(serial);
}

qint64 TemporaryFileOwner(const QString& name)
{
    static const QString start = QStringLiteral(".framelift-");
    static const QString end = QStringLiteral(".tmp");
    if (!name.startsWith(start) || !name.endsWith(end))
        return 0;
    const QStringList parts = name.mid(start.size(), name.size() - start.size() - end.size()).split(u'-');
    if (parts.size() != 2)
        return 0;
    bool pidOk = false, serialOk = false;
    const qint64 pid = parts[0].toLongLong(&pidOk);
    parts[1].toULongLong(&serialOk);
    return pidOk && serialOk && pid > 0 && !parts[0].startsWith(u'+') ? pid : 0;
}

bool MakeImageFolder(const QString& folder, CaptureFailure* failure)
{
    const auto made = [&](const QString& path) {
        const QByteArray native = PathBytes(path);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return true;
            if (failure)
                *failure = failureOf(path, ENOTDIR);
            return false;
        }
        if (::mkdir(native.constData(), 0777) == 0 || errno == EEXIST)
            return true;
        if (failure)
            *failure = failureOf(path, errno);
        return false;
    };
    if (folder.isEmpty()) {
        if (failure)
            *failure = failureOf(folder, ENOENT);
        return false;
    }
    const auto exists = [](const QString& path) {
        struct stat st {};
        return ::stat(PathBytes(path).constData(), &st) == 0;
    };
    const QString parent = QFileInfo(folder).path();
    if (!exists(folder) && !exists(parent) && !made(parent))
        return false;
    return made(folder);
}

FolderNumbering::Pending FolderNumbering::writeTemporary(const QString& folder, const QByteArray& bytes,
                                                         CaptureFailure& failure)
{
    static std::atomic<quint64> serial{0};
    Pending p;
    p.folder = folder;
    const QByteArray native = PathBytes(folder);
    int dirFd = folder.isEmpty() ? -1 : ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 && errno == ENOENT && !folder.isEmpty()) {
        if (!MakeImageFolder(folder, &failure))
            return p;
        dirFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (dirFd < 0) {
        failure = failureOf(folder, folder.isEmpty() ? ENOENT : errno);
        return p;
    }
    // An unnamed file first; a named one where the file system has none.
    int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            p.tempName = PathBytes(TemporaryFileName(getpid(), serial++)).toStdString();
            fd = ::openat(dirFd, p.tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0) {
        failure = failureOf(folder, errno);
        ::close(dirFd);
        return p;
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    while (!error && left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : ENOSPC; // a full disk, a quota, an I/O error
        }
    }
    // Some file systems (network ones) report a failed write only when the
    // file is closed; those have no unnamed files, so theirs is closed here.
    if (unnamed) {
        if (error)
            ::close(fd);
    } else if (::close(fd) != 0 && !error) {
        error = errno;
    }
    if (error) {
        if (!unnamed)
            ::unlinkat(dirFd, p.tempName.c_str(), 0);
        ::close(dirFd);
        failure = failureOf(folder, error);
        return p;
    }
    p.fileFd = unnamed ? fd : -1;
    p.folderFd = dirFd;
    p.folderId = IdentityOfFd(dirFd);
    return p;
}

void FolderNumbering::discard(Pending& pending)
{
    if (pending.folderFd < 0)
        return;
    if (pending.fileFd >= 0) {
        ::close(pending.fileFd); // an unnamed file vanishes with its last descriptor
        pending.fileFd = -1;
    } else {
        ::unlinkat(pending.folderFd, pending.tempName.c_str(), 0);
    }
    ::close(pending.folderFd);
    pending.folderFd = -1;
}

QString FolderNumbering::commit(Pending& pending, const QString& prefix, ImageFormat format, CaptureFailure& failure)
{
    const QString folder = pending.folder;
    // Only into the folder the path names now: an image never follows a
    // folder the user moved away, and never lands in a stranger one.
    if (!IdentityOf(folder).sameEntry(pending.folderId)) {
        discard(pending);
        failure = {folder, SaveProblem::FolderMoved, ENOENT, QString()};
        return QString();
    }
    const QByteArray nativePrefix = PathBytes(prefix);
    FolderState& state = folders_[{folder, prefix}];
    if (!state.identity.sameEntry(pending.folderId)) {
        // First use of this folder (or a folder made anew under the same
        // name): number from its contents, and sweep what dead runs left.
        state.identity = pending.folderId;
        state.highest = scanFolder(pending.folderFd, nativePrefix, true);
    }
    FolderClaim claim(pending.folderFd);
    const ImageFormat otherFormat = format == ImageFormat::Png ? ImageFormat::Jpeg : ImageFormat::Png;
    for (int collisions = 0; collisions < 1000; ++collisions) {
        const int number = state.highest + 1;
        if (number > kLastImageNumber) {
            claim.Release();
            discard(pending);
            failure = {folder, SaveProblem::NumbersUsedUp, 0, QString()};
            return QString();
        }
        const QString name = CaptureFileName(prefix, number, format);
        const QByteArray nativeName = PathBytes(name);
        // A number is one image: taken in the other format, it is taken.
        if (entryExists(pending.folderFd, PathBytes(CaptureFileName(prefix, number, otherFormat)))) {
            state.highest = std::max(number, scanFolder(pending.folderFd, nativePrefix, false));
            continue;
        }
        const bool placed = pending.fileFd >= 0
            ? linkNoReplace(pending.fileFd, pending.folderFd, nativeName.constData())
            : renameNoReplace(pending.folderFd, pending.tempName.c_str(), nativeName.constData());
        if (placed) {
            state.highest = number;
            claim.Release();
            if (pending.fileFd >= 0)
                ::close(pending.fileFd);
            pending.fileFd = -1;
            ::close(pending.folderFd);
            pending.folderFd = -1;
            return folder + u'/' + name;
        }
        const int error = errno;
        if (error != EEXIST) {
            claim.Release();
            discard(pending);
            failure = failureOf(folder, error);
            folders_.erase({folder, prefix});
            return QString();
        }
        // Another program took the name since the folder was read.
        state.highest = std::max(number, scanFolder(pending.folderFd, nativePrefix, false));
    }
    claim.Release();
    discard(pending);
    failure = failureOf(folder, EEXIST);
    return QString();
}

} // namespace framelift
