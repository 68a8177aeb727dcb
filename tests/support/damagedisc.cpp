#include "damagedisc.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace framelift::test {

namespace {
constexpr qint64 kSector = 2048;
} // namespace

bool CopyWithNoise(const QString& image, const QString& target, qint64 first, qint64 count, quint32 seed)
{
    QFile::remove(target);
    if (!QFile::copy(image, target))
        return false;
    QFile file(target);
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !file.open(QIODevice::ReadWrite)
        || file.size() < (first + count) * kSector)
        return false;
    QRandomGenerator rng(seed);
    QByteArray noise(count * kSector, 0);
    rng.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    return file.seek(first * kSector) && file.write(noise) == noise.size();
}

bool CopyWithVobsZeroed(const QString& discFolder, const QString& target)
{
    const QDir source(discFolder + QStringLiteral("/VIDEO_TS"));
    if (!source.exists() || !QDir().mkpath(target + QStringLiteral("/VIDEO_TS")))
        return false;
    for (const QString& name : source.entryList(QDir::Files)) {
        const QString to = target + QStringLiteral("/VIDEO_TS/") + name;
        QFile::remove(to);
        if (!QFile::copy(source.filePath(name), to))
            return false;
        QFile file(to);
        if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return false;
        // The menus' VOB (VIDEO_TS.VOB, VTS_nn_0.VOB) stays; the titles' video goes.
        if (!name.startsWith(QLatin1String("VTS_")) || !name.endsWith(QLatin1String(".VOB"))
            || name.endsWith(QLatin1String("_0.VOB")))
            continue;
        if (!file.open(QIODevice::ReadWrite))
            return false;
        const QByteArray zeros(file.size(), 0);
        if (file.write(zeros) != zeros.size())
            return false;
    }
    return true;
}

} // namespace framelift::test
