#pragma once
// The exact frame the paused player shows. When the player pauses, the
// picture it rests on is identified (ExactFrameWorker) and replaced on
// screen by the frame-exact reader's frame of that number; from then on
// steps and jumps land on exactly the frame asked for, from the history of
// frames shown or from the reader. One step may wait while another is under
// way; more are not queued, so a held key never builds up a backlog.
// Everything here runs on the window's thread.
#include "disc/deinterlace.h"
#include "disc/discerror.h"
#include "disc/discstructure.h"
#include "disc/frameinfo.h"
#include "playback/exactframeworker.h"
#include "playback/framehistory.h"

#include <QObject>

#include <memory>
#include <optional>

namespace framelift {

class FramePool;

class PausedFrame : public QObject {
    Q_OBJECT
public:
    // The player is sent this far before the frame on screen when it plays
    // again (libVLC seeks a DVD to a VOBU start after the time asked for,
    // up to about a second later), and the frames from there to a little
    // after it are looked for.
    static constexpr int ResumeLeadMs = 1500;
    static constexpr qint64 kResumeFramesBefore = 60, kResumeFramesAfter = 40;

    enum class State {
        Off,     // the player's own pictures are shown
        Finding, // the frame to show is being read
        Shown,   // an exact frame is on screen
        Resuming, // it stays there while the player plays up to it
    };

    explicit PausedFrame(const FramePool& pool, QObject* parent = nullptr);
    ~PausedFrame() override;

    FrameHistory& history() { return history_; }

    // The disc the player plays (resolved path); "" when none.
    void SetDisc(const QString& path);
    // Stills are read in this mode from now on; the history, made in the
    // old one, is cleared and a frame on screen is read again.
    void SetDeinterlace(DeinterlaceMode mode);
    // The subpicture stream burnt into the exact pictures (-1: none); the
    // frame shown is read again when it changes.
    void SetSubtitles(int stream);

    // The player paused on the picture it counts as shownAs, which the
    // estimator takes for frame estimate of title.
    void Paused(int title, qint64 estimate, quint64 shownAs, int picturesPerFrame);
    // The player shows its own pictures again (it plays, seeks or stops).
    void Release();

    // The player plays again from a little before the frame on screen; the
    // frame stays on screen until Reached() says the player got to it.
    void Resume();
    // Paused again before it got there: the frame on screen stays, paused.
    void Hold();
    // Which frame a picture of the player is, once the frames around the
    // one on screen are known; nothing when that cannot be told (yet).
    std::optional<qint64> Locate(const QImage& picture) const;
    // The player plays on from about frame estimate of title after a move:
    // the frames around it are read, so Locate can tell its pictures. Only
    // while no exact frame is shown; false when none can be read.
    bool Follow(int title, qint64 estimate);
    static constexpr qint64 kFollowFramesBefore = 40, kFollowFramesAfter = 70;

    State state() const { return state_; }
    // The exact frame on screen (while Shown), or the last one shown.
    const DecodedFrame& frame() const { return frame_; }
    // The title of that frame, with its exact frame count.
    const TitleInfo& title() const { return title_; }
    // Waits up to ms for the frame being read; true when one is shown then.
    bool WaitUntilShown(int ms);
    // A frame is being read (a step, a jump, or the paused picture's).
    bool Busy() const { return pending_ != 0; }

    // n frames on (negative: back) from the frame shown; ignored at the
    // title's ends. While a frame is being read, the last step asked for
    // waits and any before it is dropped.
    void Step(int delta);
    // Frame n of a title, exactly; false when it is outside the title.
    bool GoTo(int title, qint64 frame);

    // The title as the reader knows it (exact frame count), waiting briefly.
    std::optional<TitleInfo> Title(int title);
    // Whether the title's pictures are coded interlaced, waiting briefly.
    std::optional<bool> Interlaced(int title);
    // The title's picture inside its black bars, waiting up to ms.
    std::optional<QRect> PictureArea(int title, int ms);
    // Whether the paused picture was matched to its frame (false: placed by
    // the estimate among frames that look alike), and how near it was.
    bool lastMatched() const { return lastMatched_; }
    double lastDistance() const { return lastDistance_; }

signals:
    // An exact frame is to be shown now.
    void frameShown(const framelift::DecodedFrame& frame);
    // A frame could not be read (a scrambled or damaged disc).
    void failed(framelift::DiscError error, const QString& detail);

private:
    void TakeResults();
    void Show(const DecodedFrame& frame);
    void Request(int title, qint64 frame);
    void RunQueued();
    // Forgets the pictures kept and reads the frame shown again (its look changed).
    void ReadAgain();

    FrameHistory history_;
    std::unique_ptr<ExactFrameWorker> worker_;
    State state_ = State::Off;
    DecodedFrame frame_;
    TitleInfo title_;
    quint64 pending_ = 0;  // the request under way; 0 when none
    int queuedStep_ = 0;
    std::optional<std::pair<int, qint64>> queuedGoTo_;
    bool lastMatched_ = false;
    double lastDistance_ = 0;
    std::vector<FrameThumbnail> resumeThumbs_;
    int subtitles_ = -1;
};

} // namespace framelift
