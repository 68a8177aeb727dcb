#pragma once
// The disc's structure as its IFO files describe it: the titles of the title
// table with their length, frame rate, picture size and aspect, chapters,
// audio and subtitle streams, and the cells the frame-exact reader plays.
#include "disc/discerror.h"
#include "disc/frameinfo.h"

#include <QList>
#include <QSize>
#include <QString>

#include <array>

namespace framelift {

struct AudioTrack {
    int stream = 0;   // the disc's audio stream number, 0-based (0 to 7)
    QString language; // two-letter ISO 639 code as on the disc ("en"); "" when none is given
    QString format;   // "AC-3", "MPEG", "MPEG-2 ext", "LPCM", "DTS" or "SDDS"
    int channels = 0;
};

struct SubtitleTrack {
    int stream = 0;   // the disc's subpicture stream number, 0-based (0 to 31)
    QString language; // as for audio
};

struct ChapterInfo {
    int number = 0;        // 1-based
    qint64 firstFrame = 0; // the title's frame number of the chapter's first frame
    qint64 startMs = 0;    // when that frame starts
    int firstCell = 0;     // index into TitleInfo::cells
};

// One cell of the title's program chain as the reader plays it: sectors are
// relative to the start of the title set's title VOBs; in an angle block only
// the first angle's cell is listed.
struct CellSpan {
    quint32 firstSector = 0;
    quint32 lastSector = 0;
    qint64 firstFrame = 0; // the title's frame number of the cell's first frame
    qint64 frames = 0;
};

struct TitleInfo {
    int number = 0;     // 1-based, as the disc's title table numbers it
    int titleSet = 0;   // the VTS holding it, 1-based
    int titleInSet = 0; // its number within the title set, 1-based
    int angles = 1;
    FrameRate rate = kPalRate;
    qint64 frameCount = 0;
    qint64 lengthMs = 0;
    QSize codedSize;    // 720x576, 720x480, 704x576, 352x288 ...
    bool wide = false;  // 16:9; 4:3 otherwise
    QSize displaySize;  // square pixels: 768x576, 1024x576, 640x480, 853x480 ...
    QList<ChapterInfo> chapters;
    QList<AudioTrack> audio;
    QList<SubtitleTrack> subtitles;
    QList<CellSpan> cells;
    // The program chain's 16 subpicture colours, 0x00YYCrCb.
    std::array<quint32, 16> palette{};

    // The 1-based chapter a frame falls in; 0 outside the title.
    int ChapterOf(qint64 frame) const;
    // The index of the cell a frame falls in; -1 outside the title.
    int CellOf(qint64 frame) const;
};

struct DiscStructure {
    // The titles of the disc's title table that can be played, in its order
    // (a title whose IFO data is unusable is left out and named in detail).
    QList<TitleInfo> titles;
    DiscError error = DiscError::None;
    QString detail; // what went wrong, in English, for logs and tests

    bool ok() const { return error == DiscError::None; }
    const TitleInfo* Title(int number) const;
};

// Reads the structure of the disc at a resolved path (DiscSource::path).
// The frame counts of cells come from the IFO's playback times; the reader
// makes them exact from the title's own time stamps when it opens a title.
DiscStructure ReadDiscStructure(const QString& path);

// The square-pixel size a picture is shown at: the coded height, and the
// width that gives the display aspect (4:3 or 16:9). 720x576 gives 768x576
// or 1024x576, 720x480 gives 640x480 or 853x480.
QSize DisplaySizeOf(QSize codedSize, bool wide);

// Fills each cell's first frame, each chapter's first frame and start, and
// the title's frame count and length from the cells' frame counts.
void NumberCells(TitleInfo& title);

} // namespace framelift
