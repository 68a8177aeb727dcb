#include "scrambledisc.h"

#include <QDir>
#include <QFile>

namespace framelift::test {

int ScrambleVideoPacks(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return -1;
    constexpr qint64 kSector = 2048;
    int marked = 0;
    for (qint64 at = 0; at + kSector <= file.size(); at += kSector) {
        if (!file.seek(at))
            return -1;
        QByteArray s = file.read(kSector);
        const auto* p = reinterpret_cast<const uchar*>(s.constData());
        // An MPEG-2 pack header without stuffing, then a video PES header
        // (00 00 01 E0) whose flags byte sits at offset 20.
        const bool videoPack = p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xba && (p[4] & 0xc0) == 0x40
                               && (p[13] & 7) == 0 && p[14] == 0 && p[15] == 0 && p[16] == 1 && p[17] == 0xe0
                               && (p[20] & 0xc0) == 0x80;
        if (!videoPack)
            continue;
        s[20] = char((p[20] & ~0x30) | 0x10);
        if (!file.seek(at) || file.write(s) != kSector)
            return -1;
        ++marked;
    }
    return marked;
}

bool CopyScrambled(const QString& discFolder, const QString& target)
{
    const QDir source(discFolder + QStringLiteral("/VIDEO_TS"));
    if (!source.exists() || !QDir().mkpath(target + QStringLiteral("/VIDEO_TS")))
        return false;
    for (const QString& name : source.entryList(QDir::Files)) {
        const QString to = target + QStringLiteral("/VIDEO_TS/") + name;
        QFile::remove(to);
        if (!QFile::copy(source.filePath(name), to))
            return false;
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (name.endsWith(QStringLiteral(".VOB"), Qt::CaseInsensitive) && ScrambleVideoPacks(to) < 0)
            return false;
    }
    return true;
}

} // namespace framelift::test
