#include "disc/discsource.h"

#include "system/driveenumerator.h"
#include "system/pathbytes.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framelift {

namespace {

constexpr qint64 kSector = 2048;

bool IsVideoTsName(const QString& name)
{
    return name.compare(QStringLiteral("VIDEO_TS"), Qt::CaseInsensitive) == 0;
}

quint32 Le32(const QByteArray& bytes, int offset)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + offset);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// A file opened by its path's own bytes (they need not be UTF-8).
class ByteFile {
public:
    explicit ByteFile(const QString& path) : fd_(::open(PathBytes(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~ByteFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    qint64 size() const
    {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : 0;
    }
    // Up to length bytes from offset; fewer at the end or on a failure.
    QByteArray read(qint64 offset, qint64 length) const
    {
        QByteArray bytes(length, Qt::Uninitialized);
        qint64 got = 0;
        while (got < length) {
            const ssize_t n = ::pread(fd_, bytes.data() + got, size_t(length - got), off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        return bytes;
    }

private:
    int fd_;
};

QByteArray ReadAt(const ByteFile& file, qint64 offset, qint64 length)
{
    return file.read(offset, length);
}

// True when the ISO 9660 directory extent lists a folder named VIDEO_TS.
bool DirectoryHoldsVideoTs(const QByteArray& extent)
{
    int at = 0;
    while (at < extent.size()) {
        const int length = uchar(extent[at]);
        if (length == 0) { // records never cross a sector: go on at the next one
            at = int((at / kSector + 1) * kSector);
            continue;
        }
        if (length < 34 || at + length > extent.size())
            return false;
        const bool isFolder = uchar(extent[at + 25]) & 0x02;
        const int nameLength = uchar(extent[at + 32]);
        if (isFolder && 33 + nameLength <= length
            && IsVideoTsName(QString::fromLatin1(extent.mid(at + 33, nameLength))))
            return true;
        at += length;
    }
    return false;
}

QString ImageProblem(const QString& path)
{
    const ByteFile file(path);
    if (!file.ok())
        return QStringLiteral("cannot read %1").arg(path);
    // The volume descriptors start at sector 16; ISO 9660 marks them "CD001",
    // UDF's recognition sequence "BEA01"/"NSR02"/"NSR03"/"TEA01".
    QByteArray primary;
    bool udf = false;
    for (int sector = 16; sector < 64; ++sector) {
        const QByteArray d = ReadAt(file, sector * kSector, kSector);
        if (d.size() < kSector)
            break;
        const QByteArray id = d.mid(1, 5);
        if (id == "CD001") {
            if (uchar(d[0]) == 1 && primary.isEmpty())
                primary = d;
        } else if (id == "NSR02" || id == "NSR03") {
            udf = true;
        } else if (id != "BEA01" && id != "TEA01") {
            break;
        }
    }
    // A UDF-only image cannot be looked into cheaply: the player decides.
    if (primary.isEmpty())
        return udf ? QString() : QStringLiteral("%1 is not a disc image").arg(path);

    // A copy cut short is shorter than the volume it describes.
    qint64 blockSize = uchar(primary[128]) | uchar(primary[129]) << 8;
    if (blockSize == 0)
        blockSize = kSector;
    const qint64 volumeBytes = qint64(Le32(primary, 80)) * blockSize;
    if (file.size() < volumeBytes)
        return QStringLiteral("%1 is incomplete").arg(path);

    // The root directory record sits at offset 156 of the primary descriptor.
    const qint64 rootAt = qint64(Le32(primary, 156 + 2)) * blockSize;
    const qint64 rootLength = qMin<qint64>(Le32(primary, 156 + 10), 1 << 20);
    const QByteArray root = ReadAt(file, rootAt, rootLength);
    // A DVD-Video's UDF bridge lists VIDEO_TS on its ISO 9660 side as well.
    if (root.size() == rootLength && DirectoryHoldsVideoTs(root))
        return {};
    return QStringLiteral("%1 holds no VIDEO_TS folder").arg(path);
}

// A folder entry named like `name` in any letter case (copies made on other
// systems are often lower case) whose kind is S_IFDIR or S_IFREG as asked,
// or an empty string. The folder is read by its path's own bytes.
QString EntryIgnoringCase(const QString& folder, const QString& name, mode_t kind)
{
    const QByteArray native = PathBytes(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return {};
    QString found;
    while (const dirent* entry = ::readdir(dir)) {
        const QString entryName = PathFromBytes(entry->d_name);
        if (entryName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        struct stat st {};
        const QString path = folder + u'/' + entryName;
        if (::stat(PathBytes(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == kind) {
            found = path;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

QString FolderProblem(const QString& path)
{
    const QString videoTs = EntryIgnoringCase(path, QStringLiteral("VIDEO_TS"), S_IFDIR);
    if (!videoTs.isEmpty() && !EntryIgnoringCase(videoTs, QStringLiteral("VIDEO_TS.IFO"), S_IFREG).isEmpty())
        return {};
    return QStringLiteral("%1 holds no VIDEO_TS/VIDEO_TS.IFO").arg(path);
}

DiscSource DiscFolder(const QString& path)
{
    return {DiscKind::Folder, path, FolderProblem(path)};
}

} // namespace

DiscSource ResolveDisc(const QString& path)
{
    if (path.isEmpty())
        return {DiscKind::None, {}, QStringLiteral("no drive named")};
    // String work only, and the system asked by the path's own bytes: the
    // path need not be UTF-8.
    const QString absolute = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path);
    struct stat st {};
    if (::stat(PathBytes(absolute).constData(), &st) != 0)
        return {DiscKind::None, absolute, QStringLiteral("%1 does not exist").arg(absolute)};
    const QFileInfo info(absolute);
    if (S_ISDIR(st.st_mode)) {
        // The VIDEO_TS folder itself stands for the folder that holds it.
        if (IsVideoTsName(info.fileName()))
            return DiscFolder(info.absolutePath());
        return DiscFolder(absolute);
    }
    if (S_ISREG(st.st_mode)) {
        // A file picked inside VIDEO_TS (VIDEO_TS.IFO, a VOB) stands for the
        // disc folder; any other file must be an image.
        if (IsVideoTsName(QFileInfo(info.path()).fileName()))
            return DiscFolder(QFileInfo(info.path()).path());
        return {DiscKind::Image, absolute, ImageProblem(absolute)};
    }
    // Reading a drive may spin it up for seconds: leave it to the player.
    if (S_ISBLK(st.st_mode))
        return {DiscKind::Device, absolute, {}};
    return {DiscKind::None, absolute,
            QStringLiteral("%1 is neither a drive, an image nor a folder").arg(absolute)};
}

QString DiscLabel(const DiscSource& source)
{
    switch (source.kind) {
    case DiscKind::Image:
    case DiscKind::Device:
        return ReadVolumeLabel(source.path);
    case DiscKind::Folder:
        return QFileInfo(source.path).fileName();
    case DiscKind::None:
        break;
    }
    return {};
}

} // namespace framelift
