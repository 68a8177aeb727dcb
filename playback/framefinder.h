#pragma once
// What the reader's thread does for the paused player, with a frame-exact
// reader of its own (ExactFrameWorker runs it and queues the requests):
//  - Identify the picture the player rests on: wait until it shows no new
//    picture, decode the frames around the estimate and match the picture
//    (and the pictures shown before it) against them. The answer is the
//    reader's frame of that number, so the screen is exact whatever the match.
//  - Show frame n: from the history, by reading on (a step forward), or from
//    the key frame before (a step back past the history), keeping every
//    frame decoded on the way for the next steps.
//  - Number the older pictures of the history in the background, one frame
//    at a time, so steps back can show them.
#include "disc/deinterlace.h"
#include "disc/discerror.h"
#include "disc/discstructure.h"
#include "disc/framereader.h"
#include "playback/framematch.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace framelift {

class FrameHistory;
class FramePool;

struct IdentifyRequest {
    int title = 0;            // the disc's title number the player is in
    qint64 estimate = -1;     // the estimator's frame for the picture shown as shownAs
    quint64 shownAs = 0;
    int picturesPerFrame = 1; // 2 while the player deinterlaces at double rate
};

enum class FoundKind { Identified, Shown, Thumbnails, Failed };

struct FoundFrame {
    FoundKind kind = FoundKind::Failed;
    quint64 request = 0;
    DecodedFrame frame;  // exact; null image when failed
    TitleInfo title;     // the title as the reader knows it (exact frame count)
    DiscError error = DiscError::None; // None with Failed: given up (cancelled, nothing on screen)
    QString detail;
    bool matched = false; // Identified: the picture was matched, not placed by the estimate
    double distance = 0;
    std::vector<FrameThumbnail> thumbs; // Thumbnails: the grids of the frames asked for
};

class FrameFinder {
public:
    using Cancelled = std::function<bool()>;

    FrameFinder(FrameHistory& history, const FramePool& pool);

    // The reader on the player's disc, in this mode, on this title; false
    // with the reason in r.
    bool Ensure(const QString& path, DeinterlaceMode mode, int title, FoundFrame& r);
    // The subpicture stream burnt into the frames read (-1: none).
    void SetSubtitles(int stream);
    // The title the reader stands on (after Ensure).
    const TitleInfo* Title() const { return reader_.Title(); }

    void Identify(const IdentifyRequest& request, FoundFrame& r, const Cancelled& cancelled);
    void Show(int title, qint64 frame, FoundFrame& r);
    void Thumbnails(qint64 from, qint64 to, FoundFrame& r, const Cancelled& cancelled);
    // Whether the title's pictures are coded interlaced (a few at its start and middle).
    bool Interlaced();
    // The title's picture inside its black bars (FindPictureArea).
    QRect PictureArea();

    bool Verifying() const { return verify_.active; }
    // One frame of the background numbering (the reader stands on its title).
    void VerifyStep(const QString& path, DeinterlaceMode mode);
    void StopVerifying() { verify_ = Verify{}; }

private:
    struct Verify {
        bool active = false;
        int title = 0;
        int picturesPerFrame = 1;
        qint64 anchorFrame = 0;    // a picture known to be this frame...
        quint64 anchorShownAs = 0; // ...shown as this
        qint64 from = 0, to = 0;   // frames to decode: from..to-1
        qint64 next = 0;
        std::map<qint64, Thumbnail> thumbs;
    };

    bool Fail(FoundFrame& r, DiscError error, const QString& why);
    bool ReadFailed(FoundFrame& r);
    bool ReadRange(qint64 from, qint64 to, const std::function<bool(const DecodedFrame&)>& take);
    FrameInfo ExactInfo(qint64 frame) const;
    bool NumberTail(qint64& anchorFrame, quint64& anchorShownAs, int perFrame,
                    const std::map<qint64, Thumbnail>& thumbs, qint64 lowestDecoded);

    FrameHistory& history_;
    const FramePool& pool_;
    FrameReader reader_;
    QString path_;
    bool opened_ = false;
    std::optional<DeinterlaceMode> mode_;
    int subtitles_ = -1;
    Verify verify_;
};

} // namespace framelift
