#pragma once
// The frames shown lately, kept for stepping back, and the pictures the
// player showed in the last seconds, kept to tell which frame it paused on.
//
// Two kinds of entry:
//  - a frame whose number is known, which the frame-exact reader decoded:
//    steps show it. It is kept as the decoder's YUV 4:2:0 picture (a third
//    of an RGB image's memory) and converted to RGB when a step shows it,
//    the same conversion the reader makes, so the image is the reader's to
//    the bit. A frame that comes without its decoder's picture is kept as
//    its image, shared. The budget is a number of frames, capped by bytes
//    (HistoryMB); the oldest entry goes first. The history fills only while
//    the player is paused or stepping: the reader decodes what it shows.
//  - a picture the player showed while it played, kept as its brightness
//    grid only (all that matching compares, 1.6 KB for a PAL picture) and
//    only for the last two seconds: it is matched to its frame when the
//    player pauses (the reader's frame of that number is then held as the
//    first kind), then it goes. A step never shows one.
// Thread-safe: the player's decoder thread adds pictures while the window
// and the reader's thread look up and match them.
#include "disc/frameinfo.h"
#include "disc/pictureconverter.h"
#include "playback/framematch.h"

#include <QtGlobal>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace framelift {

struct ShownPicture {
    Thumbnail thumb;     // its brightness grid
    quint64 shownAs = 0; // the player's count of pictures shown when it came
};

class FrameHistory {
public:
    // What HistoryMB allows by default; the frames below cap the history first.
    static constexpr qint64 DefaultBudget = 256ll << 20;
    // Six seconds of PAL frames: 56 MB as the decoder's pictures.
    static constexpr int DefaultFrames = 150;
    // Pictures the player showed are kept this long while it plays.
    static constexpr std::chrono::milliseconds kShownWindow{2000};

    // A cap in bytes (HistoryMB). 0 keeps nothing; a smaller cap lets the
    // oldest entries go at once.
    void SetBudget(qint64 bytes);
    qint64 budget() const;
    // The number of frames held at most.
    void SetFrameBudget(int frames);
    int frameBudget() const;

    // A picture the player showed (any thread), RGB32. Only its grid is
    // kept: the player's decoder calls this for every picture it shows.
    void AddShown(const std::shared_ptr<const QImage>& image, quint64 shownAs);
    // A frame whose number is known; one already held under that number stays.
    void AddExact(const DecodedFrame& frame);

    // The frame of that title and number, when held, as an RGB image.
    std::optional<DecodedFrame> Find(int title, qint64 frame) const;
    bool Contains(int title, qint64 frame) const;

    // The pictures not numbered yet, oldest first.
    std::vector<ShownPicture> Unnumbered() const;
    // The picture shown as shownAs was matched (info.exact: to that frame,
    // whose reader's frame is held) or found to match nothing: it goes.
    void Number(quint64 shownAs, const FrameInfo& info, QSize displaySize);
    // Forgets the pictures not numbered (a seek made them useless).
    void DropUnnumbered();
    void Clear();

    qint64 bytes() const;
    int size() const;
    int numbered() const;

private:
    struct Entry {
        std::shared_ptr<const QImage> image;   // a frame kept as its image
        std::shared_ptr<const AVFrame> source; // a frame kept as the decoder's picture
        Thumbnail thumb;                       // a picture's grid
        std::chrono::steady_clock::time_point came;
        QSize imageSize;                       // the size the reader converted the frame to
        quint64 shownAs = 0;
        QSize displaySize;
        FrameInfo info; // info.exact: numbered
        qint64 bytes = 0;
    };
    void TrimLocked();
    std::deque<Entry>::const_iterator FindLocked(int title, qint64 frame) const;

    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    qint64 budget_ = DefaultBudget;
    int frameBudget_ = DefaultFrames;
    int frames_ = 0; // entries numbered
    qint64 bytes_ = 0;
    // The conversion back to RGB; one step at a time uses it.
    mutable std::mutex convertMutex_;
    mutable PictureConverter converter_;
};

} // namespace framelift
