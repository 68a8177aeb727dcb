/*
 * Builds damaged copies of test discs: ISO images with a seeded stretch of random sectors, images
 * cut short to a share of their size, and disc folders whose title VOBs are zeroed through
 * CopyDiscFolder's per-file hook.
 */
#include "damagedisc.h"

#include "disccopy.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace framelift::test {

namespace {
constexpr qint64 kSector = 2048;
} // namespace

bool CopyWithNoise(const QString& image, const QString& target, qint64 first, qint64 count, quint32 seed)
{
    // QFile::copy does not overwrite an existing file, so any older target is removed first.
    QFile::remove(target);
    if (!QFile::copy(image, target))
        return false;
    QFile file(target);
    // The copy is made owner-writable. An image too short for the last damaged sector fails rather
    // than grows; first 600 and count 400 need at least 2048000 bytes.
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !file.open(QIODevice::ReadWrite)
        || file.size() < (first + count) * kSector)
        return false;
    QRandomGenerator rng(seed);
    QByteArray noise(count * kSector, 0);
    // The buffer holds whole 2048-byte sectors, a multiple of 4, so fillRange fills every byte.
    rng.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    return file.seek(first * kSector) && file.write(noise) == noise.size();
}

bool CopyWithVobsZeroed(const QString& discFolder, const QString& target)
{
    return CopyDiscFolder(discFolder, target, [](const QString& name, const QString& copy) {
        // The menus' VOB (VIDEO_TS.VOB, VTS_nn_0.VOB) stays; the titles' video goes.
        if (!name.startsWith(QLatin1String("VTS_")) || !name.endsWith(QLatin1String(".VOB"))
            || name.endsWith(QLatin1String("_0.VOB")))
            return true;
        QFile file(copy);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        // Zeros of the file's full size are written from offset 0, so its length is kept.
        const QByteArray zeros(file.size(), 0);
        return file.write(zeros) == zeros.size();
    });
}

bool CopyCutShort(const QString& image, const QString& target, double share)
{
    // Target is not removed first, so an existing target makes the copy fail.
    if (!QFile::copy(image, target))
        return false;
    QFile file(target);
    // The size is truncated toward zero; share 0.5 of 4097 bytes keeps 2048.
    return file.open(QIODevice::ReadWrite) && file.resize(qint64(double(file.size()) * share));
}

bool CopyMovieWithNoise(const QString& target)
{
    return CopyWithNoise(QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso"), target, 600, 400, 7);
}

} // namespace framelift::test
