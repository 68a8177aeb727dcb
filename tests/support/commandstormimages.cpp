/*
 * Records each image path's size and SHA-256 hash the first time it is seen, either by Scan
 * walking the per-disc folders or by Saved when the writer reports the path. At the end, Check
 * tests the whole snapshot folder against that record. Saved also counts reports and exact frames,
 * and notes problems at once, such as a path reported twice or bytes that changed between a Scan
 * and the report. Check requires each saved image to decode, to match its first-seen bytes and,
 * when exact, to name and show the reported frame. Consecutive images with the same picture fault
 * become one finding.
 */
#include "commandstormimages.h"

#include "savedimages.h"

#include "capture/foldernumbering.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>

namespace framelift::test {

namespace {

// The test discs paint the frame number; the navigation disc's second title
// counts from 500. The disc is "NAV" from its image and "nav" from its folder.
qint64 PaintedNumber(const QString& disc, int title, qint64 frame)
{
    // Compared without case so "NAV" and "nav" both match; frame 40 of title 2 is painted 540,
    // while frame 40 of title 1 is painted 40.
    return disc.compare(QStringLiteral("NAV"), Qt::CaseInsensitive) == 0 && title == 2 ? frame + 500 : frame;
}

} // namespace

StormImages::StormImages(const QString& shots, const QString& prefix)
    : shots_(shots), prefix_(prefix)
{
}

bool StormImages::Read(const QString& path, Seen& seen)
{
    QFile f(path);
    // An unreadable file leaves seen untouched; Scan then records nothing, and Saved notes a
    // finding.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    seen.size = bytes.size();
    seen.hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return true;
}

void StormImages::Saved(const QString& path, const FrameInfo& info, const QString& when)
{
    ++saved_;
    if (info.exact)
        ++exact_;
    // Cleaned so the writer's path and Scan's folder/name join give the same key.
    const QString clean = QDir::cleanPath(path);
    auto it = seen_.find(clean);
    // Only a second report is a fault; an entry from Scan alone is expected, and its bytes are
    // compared below.
    if (it != seen_.end() && it->reported) {
        onTheWay_ << QStringLiteral("%1 was reported saved twice").arg(clean);
        return;
    }
    Seen now;
    if (!Read(clean, now)) {
        onTheWay_ << QStringLiteral("%1 was reported saved but cannot be read").arg(clean);
        return;
    }
    // A Scan entry made before the report must match the reported bytes; the new record then
    // replaces it either way.
    if (it != seen_.end() && (it->size != now.size || it->hash != now.hash))
        onTheWay_ << QStringLiteral("%1 changed between being found on disk and being reported saved").arg(clean);
    now.reported = true;
    now.exact = info.exact;
    now.frame = info.frame;
    now.title = info.title;
    now.when = when;
    seen_.insert(clean, now);
}

QStringList StormImages::ImageFolders() const
{
    QStringList folders;
    // Sorted by name so Check walks the folders, and the images within them, in a fixed order.
    for (const QString& name : QDir(shots_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        folders << shots_ + u'/' + name;
    return folders;
}

void StormImages::Scan()
{
    for (const QString& folder : ImageFolders()) {
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            const QString path = QDir::cleanPath(folder + u'/' + name);
            // Already recorded paths are skipped so the first sighting's bytes stay the reference.
            if (ImageNumberOf(name, prefix_) == 0 || seen_.contains(path))
                continue;
            Seen now;
            if (Read(path, now))
                seen_.insert(path, now);
        }
    }
}

QStringList StormImages::Check() const
{
    QStringList wrong = onTheWay_;
    // Every file directly in the snapshot folder, hidden and system ones included, is a finding.
    for (const QString& name : QDir(shots_).entryList(QDir::Files | QDir::Hidden | QDir::System))
        wrong << QStringLiteral("%1 lies in the snapshot folder itself").arg(name);
    QString lastFault, firstOfRun, firstWhen;
    int sameFault = 0;
    for (const QString& folder : ImageFolders()) {
        // Cleared per folder, so a run of identical faults never spans two folders.
        lastFault.clear();
        for (const QString& stray : StrayFiles(folder, prefix_))
            wrong << QStringLiteral("%1/%2 is left in the image folder and is no whole image").arg(folder, stray);
        for (const SavedImage& image : ReadSavedImages(folder)) {
            const QString path = QDir::cleanPath(folder + u'/' + image.name);
            QImageReader reader(path);
            reader.setDecideFormatFromContent(true);
            if (reader.read().isNull())
                wrong << QStringLiteral("%1 does not decode whole: %2").arg(path, reader.errorString());
            const auto it = seen_.constFind(path);
            if (it == seen_.constEnd())
                continue; // written while the window closed
            Seen now;
            // When the file cannot be read, now.size keeps its default of -1, so the message reads
            // "-1 now".
            if (!Read(path, now) || now.size != it->size || now.hash != it->hash)
                wrong << QStringLiteral("%1 changed after it was first written (%2 bytes then, %3 now)")
                             .arg(path)
                             .arg(it->size)
                             .arg(now.size);
            // The frame checks apply only to images the writer reported as exact; others stop
            // after the byte check.
            if (!it->reported || !it->exact)
                continue;
            if (image.frame != it->frame || image.title != it->title)
                wrong << QStringLiteral("%1 names frame %2 of title %3; the writer was given frame %4 of title %5")
                             .arg(path)
                             .arg(image.frame)
                             .arg(image.title)
                             .arg(it->frame)
                             .arg(it->title);
            const qint64 painted = PaintedNumber(image.disc, image.title, image.frame);
            if (image.pixels != painted) {
                // A run of images with the same fault is said once.
                const QString fault = QStringLiteral("is the exact frame %1 of title %2 of %3, but its picture shows %4")
                                          .arg(image.frame)
                                          .arg(image.title)
                                          .arg(image.disc)
                                          .arg(image.pixels);
                // Three images in a row showing the same wrong picture give one finding, "first to
                // last (3 images) ...", rewritten in place each time.
                if (fault == lastFault && !wrong.isEmpty()) {
                    ++sameFault;
                    wrong.last() = QStringLiteral("%1 to %2 (%3 images) %4 (saved from %5 to %6)")
                                       .arg(firstOfRun, path)
                                       .arg(sameFault)
                                       .arg(fault, firstWhen, it->when);
                } else {
                    firstOfRun = path;
                    firstWhen = it->when;
                    sameFault = 1;
                    wrong << QStringLiteral("%1 %2 (saved %3)").arg(path, fault, it->when);
                }
                lastFault = fault;
                continue;
            }
            // A good image ends the run, so a later identical fault starts a new finding.
            lastFault.clear();
        }
    }
    // Every recorded path, scanned or reported, must still exist at the end.
    for (auto it = seen_.constBegin(); it != seen_.constEnd(); ++it)
        if (!QFile::exists(it.key()))
            wrong << QStringLiteral("%1 went away after it was written").arg(it.key());
    return wrong;
}

} // namespace framelift::test
