#pragma once
// manifest.csv: one line per saved image of the runs without a window, in
// the folder they save into. CSV as RFC 4180 has it (a header line, CR LF,
// fields with a comma, a quote or a line break quoted, quotes doubled),
// UTF-8. The fields are what the image says of itself in its metadata:
//   file,disc,title,chapter,frame,timecode,crop,subtitles
// (frame, for a contact sheet: the tiles' frames as its "Framelift Frames"
// lists them, one space between, "-" for a tile that could not be read)
// with file relative to the manifest's folder (bytes of a name that are not
// UTF-8 written as U+FFFD: the images themselves keep their own names). A
// line is added only once its image is whole under its name, and every line
// is whole: several processes saving into one folder append to one manifest
// at once, each line under a lock of the file (AppendSharedRecord).
#include "capture/imagemetadata.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>

namespace framelift {

inline constexpr char kManifestName[] = "manifest.csv";

// The header line, CR LF included.
QByteArray ManifestHeader();
// One field quoted where it must be.
QString CsvField(const QString& text);
// The line of one image, CR LF included.
QByteArray ManifestLine(const QString& file, const ImageMetadata& metadata);
// The fields of one CSV record from text that holds it, the line break left
// out: what a reader of the manifest does (and the tests do).
QStringList ParseCsvRecord(const QString& text, qsizetype* next = nullptr);

// The metadata of the image file at path, read from its first bytes (the
// entries stand before the picture); nothing when it cannot be read.
ImageMetadata ReadImageFileMetadata(const QString& path);

// The manifest of one run: Add() may be called from any thread.
class ImageManifest {
public:
    explicit ImageManifest(const QString& folder);
    const QString& Path() const { return path_; }
    // Adds the line of the image at path (inside the folder), read back
    // from the image itself. A line that cannot be added is kept as the
    // first problem, said once at the end of the run.
    void Add(const QString& imagePath);
    quint64 Lines() const;
    QString Problem() const; // empty when every line was added

private:
    QString folder_;
    QString path_;
    mutable std::mutex mutex_;
    quint64 lines_ = 0;
    QString problem_;
};

} // namespace framelift
