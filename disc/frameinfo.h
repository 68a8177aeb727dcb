#pragma once
// What the program knows about one frame of a disc: which title, which frame
// of it, which chapter and its time code. Frames decoded by the frame-exact
// reader know this exactly; a picture of the player while it plays only as an
// estimate from its position.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>

struct AVFrame;

namespace framelift {

// A frame rate as a fraction: 25/1 for PAL, 30000/1001 for NTSC.
struct FrameRate {
    int num = 25;
    int den = 1;

    double perSecond() const { return den > 0 ? double(num) / den : 0.0; }
    // The whole number of frames a time code counts in a second: 25 or 30.
    int nominal() const;
    bool operator==(const FrameRate&) const = default;
};

inline constexpr FrameRate kPalRate{25, 1};
inline constexpr FrameRate kNtscRate{30000, 1001};

struct FrameInfo {
    int title = 0;        // 1-based title number; 0 when unknown
    qint64 frame = -1;    // 0-based in the title, in display order; -1 when unknown
    int chapter = 0;      // 1-based; 0 when unknown
    QString timecode;     // HH:MM:SS:FF at the title's frame rate; "" when unknown
    bool exact = false;   // true when the numbers name this very picture, not an estimate
    QString subtitles{};  // the subtitle stream burnt into the picture ("1 (fr)"); "" when none

    bool known() const { return frame >= 0; }
};

// One decoded picture with what is known of it. The image is shared and never
// modified once made: the stage, the history and the image writer hold the
// same pixels.
struct DecodedFrame {
    std::shared_ptr<const QImage> image; // QImage::Format_RGB32 at the coded size (720x576, 720x480); null when only source is asked for (ReaderOptions::planesOnly)
    QSize displaySize;                   // square-pixel size to show and save (768x576, 1024x576, ...)
    FrameInfo info;
    bool interlaced = false;             // the picture was coded interlaced (whatever deinterlacing did since)
    // The decoder's picture the image was converted from (the frame-exact
    // reader's frames): a third of the image's memory, kept instead of it
    // where frames wait long (the history of frames shown), or in place of
    // it for a JPEG encoded from the planes. Null otherwise.
    std::shared_ptr<const AVFrame> source = nullptr;
    QRect crop{};                        // the part of the coded picture the image shows when cropped; null when whole
};

} // namespace framelift
