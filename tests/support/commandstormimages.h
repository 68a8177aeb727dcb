#pragma once
// The storm's record of the images the window saves: each one's size and
// hash when it is first seen (reported by the writer, or found on disk),
// and whether the writer said it is a frame the reader named exactly. At
// the end it says what is wrong with the folder: an image that does not
// decode whole, an exact image that shows another frame than it names, an
// image that changed or went away after it was written, a stray file.
#include "disc/frameinfo.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace framelift::test {

class StormImages {
public:
    // shots: the snapshot folder (it holds one "<LABEL> Images" folder per disc).
    StormImages(const QString& shots, const QString& prefix);

    // The writer reported path saved with info; when says when (the step).
    void Saved(const QString& path, const FrameInfo& info, const QString& when = QString());
    // Looks for images not seen before and records them as they are now.
    void Scan();
    // Everything wrong with the folder now, and what was seen wrong on the way.
    QStringList Check() const;

    int saved() const { return saved_; }
    int exact() const { return exact_; }

private:
    struct Seen {
        qint64 size = -1;
        QByteArray hash;
        bool reported = false; // by the writer
        bool exact = false;
        qint64 frame = -1;
        int title = 0;
        QString when;
    };
    static bool Read(const QString& path, Seen& seen);
    QStringList ImageFolders() const;

    QString shots_;
    QString prefix_;
    QHash<QString, Seen> seen_;
    QStringList onTheWay_;
    int saved_ = 0;
    int exact_ = 0;
};

} // namespace framelift::test
