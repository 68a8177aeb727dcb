/*
 * Walks a file in 2048-byte sectors and rewrites the PES scrambling bits of each sector that
 * starts with an MPEG-2 video pack; CopyScrambled applies this to each VOB of a disc copy.
 */
#include "scrambledisc.h"

#include "disccopy.h"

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
    // Only whole sectors are read; a shorter tail is left alone.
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
        // Scrambling control (bits 0x30) set to 01: a flags byte 0x84 becomes 0x94; only marked
        // sectors are written back.
        s[20] = char((p[20] & ~0x30) | 0x10);
        if (!file.seek(at) || file.write(s) != kSector)
            return -1;
        ++marked;
    }
    return marked;
}

bool CopyScrambled(const QString& discFolder, const QString& target)
{
    return CopyDiscFolder(discFolder, target, [](const QString& name, const QString& copy) {
        // Other files pass; a VOB passes only when scrambling it did not fail.
        return !name.endsWith(QStringLiteral(".VOB"), Qt::CaseInsensitive) || ScrambleVideoPacks(copy) >= 0;
    });
}

} // namespace framelift::test
