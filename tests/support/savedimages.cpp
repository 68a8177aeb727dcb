/*
 * Reads a capture folder back for the tests: ReadSavedImages decodes each image's painted frame
 * number and Framelift metadata, CheckRun compares that list with consecutive frames, StrayFiles
 * lists entries that are not whole prefixed images, and ReadManifest parses manifest.csv strictly.
 * Each returns data or a message rather than asserting.
 */
#include "savedimages.h"

#include "framecode.h"

#include "capture/foldernumbering.h"
#include "capture/imagemanifest.h"
#include "capture/imagemetadata.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace framelift::test {

QList<SavedImage> ReadSavedImages(const QString& folder)
{
    QList<SavedImage> all;
    // Sorted by name, so a run's order is the names' order.
    const QStringList names = QDir(folder).entryList({"*.png", "*.jpg"}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile f(folder + u'/' + name);
        SavedImage s;
        s.name = name;
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            const QImage image = QImage::fromData(bytes);
            s.size = image.size();
            // An unreadable picture gives -1 here, but an opened file still has its metadata read.
            s.pixels = image.isNull() ? -1 : DecodeFrameNumber(image);
            const ImageMetadata m = ReadImageMetadata(bytes);
            bool ok = false;
            s.frame = MetadataValue(m, "Framelift Frame").toLongLong(&ok);
            // A missing or non-numeric frame value becomes -1, while title and chapter fall back
            // to 0 through toInt.
            if (!ok)
                s.frame = -1;
            s.title = MetadataValue(m, "Framelift Title").toInt();
            s.chapter = MetadataValue(m, "Framelift Chapter").toInt();
            s.timecode = MetadataValue(m, "Framelift Timecode");
            s.disc = MetadataValue(m, "Framelift Disc");
        }
        all << s;
    }
    return all;
}

QStringList StrayFiles(const QString& folder, const QString& prefix)
{
    QStringList stray;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // The runs' own list of what they saved, checked by the manifest tests.
        if (name == u"manifest.csv")
            continue;
        // A name ImageNumberOf gives 0 for, or a file that does not load as an image, counts as
        // stray.
        if (ImageNumberOf(name, prefix) == 0 || QImage(folder + u'/' + name).isNull())
            stray << name;
    }
    return stray;
}

QString CheckRun(const QList<SavedImage>& images, qint64 first, int pixelOffset)
{
    for (qsizetype i = 0; i < images.size(); ++i) {
        const SavedImage& s = images[i];
        const qint64 want = first + i;
        // Example: first 10 and pixelOffset 500 make the third image due to show 512 and name
        // frame 12; the first mismatch ends the check.
        if (s.pixels != want + pixelOffset || s.frame != want)
            return QStringLiteral("%1 shows frame %2 and names frame %3 where frame %4 was due")
                .arg(s.name)
                .arg(s.pixels - pixelOffset)
                .arg(s.frame)
                .arg(want);
    }
    return QString();
}

Manifest ReadManifest(const QString& folder)
{
    static const QStringList kHeader = {"file", "disc", "title", "chapter", "frame", "timecode", "crop", "subtitles"};
    Manifest m;
    QFile file(folder + "/manifest.csv");
    if (!file.open(QIODevice::ReadOnly)) {
        m.error = "no manifest";
        return m;
    }
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    // A round trip through QString that changes the bytes means they were not valid UTF-8.
    if (text.toUtf8() != bytes)
        m.error = "not UTF-8";
    if (!bytes.endsWith("\r\n"))
        m.error = "the last line is not ended by CR LF";
    qsizetype at = 0;
    bool header = true;
    // Any error, including those two, stops the parsing; the first record is the header and is not
    // kept in lines.
    while (at < text.size() && m.error.isEmpty()) {
        qsizetype next = 0;
        const QStringList fields = ParseCsvRecord(text.mid(at), &next);
        at += next;
        if (header) {
            if (fields != kHeader)
                m.error = "header: " + fields.join('|');
            header = false;
            continue;
        }
        // A line of the wrong width is still added, but its error ends the loop.
        if (fields.size() != kHeader.size())
            m.error = "a line of " + QString::number(fields.size()) + " fields: " + fields.join('|');
        m.lines << fields;
    }
    return m;
}

} // namespace framelift::test
