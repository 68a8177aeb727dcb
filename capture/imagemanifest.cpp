/*
 * Writes and reads the CSV manifest of saved images. ManifestHeader and ManifestLine build the
 * header and one line per image from the metadata the image carries, with each field quoted
 * through CsvField, and ParseCsvRecord splits a record back into fields. ImageManifest::Add reads
 * an image's metadata back from its first bytes and appends its line with AppendSharedRecord. It
 * then counts the line or keeps the first reason one failed, with the counters under a mutex so
 * Add may run on several threads at once.
 */
#include "capture/imagemanifest.h"

#include "system/ownfile.h"

#include <QDir>

namespace framelift {

namespace {

// The entries stand right after the PNG header or in the JPEG's comment
// before the picture: the first bytes are enough.
constexpr qint64 kMetadataBytes = 256 * 1024;

// The header's columns in order. ManifestLine builds its fields in the same order, file first, so
// index 4 is the frame column.
const char* const kFields[] = {"file", "disc", "title", "chapter", "frame", "timecode", "crop", "subtitles"};

} // namespace

QByteArray ManifestHeader()
{
    QByteArray header;
    for (const char* field : kFields)
        header += (header.isEmpty() ? "" : ",") + QByteArray(field);
    return header + "\r\n";
}

// Quotes only text that holds a comma, a quote or a line break, and doubles each quote: say "hi"
// becomes "say ""hi""", while plain text comes back unchanged.
QString CsvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Each metadata key is the column name with "Framelift " before it. A key the image lacks gives a
// null value and so an empty field.
QByteArray ManifestLine(const QString& file, const ImageMetadata& metadata)
{
    QStringList fields{CsvField(file)};
    for (const char* key : {"Disc", "Title", "Chapter", "Frame", "Timecode", "Crop", "Subtitles"})
        fields << CsvField(MetadataValue(metadata, QStringLiteral("Framelift ") + QLatin1String(key)));
    // A contact sheet has no frame of its own: its tiles' frames stand there.
    if (const QString tiles = MetadataValue(metadata, QStringLiteral("Framelift Frames")); !tiles.isNull())
        fields[4] = CsvField(tiles);
    return fields.join(u',').toUtf8() + "\r\n";
}

// Outside quotes, a comma ends a field and CR, LF or CR LF ends the record; inside quotes, a
// doubled quote stands for one. The last field is always added, so empty text yields one empty
// field. next is set past the line break, or to the text's size when there is none.
QStringList ParseCsvRecord(const QString& text, qsizetype* next)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++i;
            break;
        } else {
            field += c;
        }
    }
    fields << field;
    if (next)
        *next = i;
    return fields;
}

ImageMetadata ReadImageFileMetadata(const QString& path)
{
    // The entries stand before the picture: the reading stops where it begins.
    const OwnFileRead read = ReadOwnFile(path, kMetadataBytes,
                                         [](const QByteArray& head, bool) { return ReachesPictureData(head); });
    return read.ok() ? ReadImageMetadata(read.bytes) : ImageMetadata();
}

ImageManifest::ImageManifest(const QString& folder)
    : folder_(folder)
    , path_(folder + u'/' + QLatin1String(kManifestName))
{
}

// An image with neither a frame nor a frame list is taken as unreadable rather than given an empty
// line. The file work runs outside the mutex, which guards only the count and the first problem.
void ImageManifest::Add(const QString& imagePath)
{
    const ImageMetadata metadata = ReadImageFileMetadata(imagePath);
    QString reason;
    bool added = false;
    if (MetadataValue(metadata, QStringLiteral("Framelift Frame")).isNull()
        && MetadataValue(metadata, QStringLiteral("Framelift Frames")).isNull())
        reason = QStringLiteral("the metadata of %1 cannot be read back").arg(imagePath);
    else
        added = AppendSharedRecord(path_, ManifestLine(QDir(folder_).relativeFilePath(imagePath), metadata),
                                   ManifestHeader(), &reason);
    std::lock_guard lock(mutex_);
    if (added)
        ++lines_;
    else if (problem_.isEmpty())
        problem_ = reason;
}

quint64 ImageManifest::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

QString ImageManifest::Problem() const
{
    std::lock_guard lock(mutex_);
    return problem_;
}

} // namespace framelift
