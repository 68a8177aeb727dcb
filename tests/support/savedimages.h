#pragma once
// Reads back the images a capture left in a folder: each one's frame by its
// pixels (the code the test discs paint) and by its metadata, so a test can
// say whether a run of images is every frame once, in order.
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace framelift::test {

struct SavedImage {
    QString name;
    QSize size;
    int pixels = -1;        // the number the picture shows; -1 when unreadable
    qint64 frame = -1;      // "Framelift Frame"; -1 when missing
    int title = 0;          // "Framelift Title"
    int chapter = 0;        // "Framelift Chapter"
    QString timecode;       // "Framelift Timecode"
    QString disc;           // "Framelift Disc"
};

// The images (.png, .jpg) of the folder in name order. A file that does not
// load as an image comes back with a null size.
QList<SavedImage> ReadSavedImages(const QString& folder);

// Every entry of the folder that is not a whole image of prefix (a
// temporary file, a damaged image, anything else): empty when clean.
QStringList StrayFiles(const QString& folder, const QString& prefix);

// "" when the images name the frames first, first + 1, ... in their metadata
// and show them in their pixels (the picture's number is pixelOffset more:
// the second title of the navigation disc counts from 500); otherwise what is
// wrong, for the failure message.
QString CheckRun(const QList<SavedImage>& images, qint64 first, int pixelOffset = 0);

// The manifest.csv a run left in folder, read as a reader of it would.
struct Manifest {
    QString error;             // what is wrong with its form; "" when it is good CSV
    QList<QStringList> lines;  // after the header
};
Manifest ReadManifest(const QString& folder);

} // namespace framelift::test
