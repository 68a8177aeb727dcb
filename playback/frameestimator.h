#pragma once
// Which frame of its title the player shows, estimated from what libVLC
// tells while it plays. libVLC hands over pictures without their times, and
// its time played moves in steps of about half a second and runs ahead of
// the picture by its buffering (measured: 4 to 18 frames ahead on the test
// disc). Two better clocks are at hand:
//  - from the start of a title, counting the pictures shown gives the frame
//    itself (one picture per frame; a picture libVLC drops is not counted);
//  - after a seek, the time played at its last step, plus the pictures shown
//    since, minus the lead over the picture learnt while counting.
// After a seek to a known time, libVLC's DVD clock sometimes falls back to
// the start of the cell while the picture goes on from where it landed
// (measured: 4.8 s behind after a skip back of 3 s). Such a fall is no
// seek: the estimate goes on from the pictures shown, and libVLC's later
// steps are taken with the same correction.
// Pure logic on the figures it is given, so it can be tested without a player.
#include "disc/frameinfo.h"

#include <QSize>
#include <QtGlobal>

#include <vector>

namespace framelift {

class FrameEstimator {
public:
    // Playback starts afresh: the next picture is the first of a title.
    // shown is the count of pictures shown so far.
    void Restart(quint64 shown);
    // The position was changed: counting no longer tells the frame.
    void Seeked();
    // The same, to libVLC's time targetMs, asked for with shown pictures shown.
    void SeekedTo(qint64 targetMs, quint64 shown);
    // The picture shown as shown is frame: counting goes on from there.
    void Rebase(quint64 shown, qint64 frame);
    // A look at libVLC's figures: its title (negative while unknown), its
    // time played (negative while unknown), the pictures shown so far, and
    // the title's frame rate.
    void Observe(int title, qint64 timeMs, quint64 shown, FrameRate rate);

    // How many pictures the player shows a frame (2 while it deinterlaces
    // at double rate). Counting goes on from the frame reached.
    void SetPicturesPerFrame(int pictures, quint64 shown);
    int picturesPerFrame() const { return perFrame_; }

    // The frame shown as the shown-th picture; -1 when nothing tells.
    qint64 Frame(FrameRate rate, quint64 shown) const;
    bool counting() const { return counting_; }
    qint64 leadMs() const { return leadMs_; }
    // What is added to libVLC's time since its clock fell back (0 when it did not).
    qint64 clockCorrectionMs() const { return correctionMs_; }
    // libVLC's time timeMs as the pictures tell it, for the time label, the
    // progress bar and the desktop's media controls: while counting, the
    // time of the frame named (with the lead) when libVLC's clock has fallen
    // away from it; otherwise libVLC's own with the correction.
    qint64 TimeMs(qint64 timeMs, FrameRate rate, quint64 shown) const;

    // libVLC's own chapter runs ahead with its time; the chapter whose start
    // the frame has passed is the one it is in. The starts (ms, as libVLC
    // lists them) are learnt once a title.
    bool KnowsChaptersOf(int title) const { return title == chapterTitle_; }
    void SetChapterStarts(int title, std::vector<qint64> startsMs);
    // The chapter frame is in by those starts; 0 when they do not tell.
    int ChapterOf(qint64 frame, FrameRate rate) const;

    // DVD-Video knows two frame rates, told apart by the picture's height.
    static FrameRate RateOf(QSize codedSize);

private:
    void ForgetSeek();
    // Whether a step of libVLC's time is taken (false: not yet, or not at all).
    // timeMs is libVLC's own; it comes back with the correction applied.
    bool TakeStep(qint64& timeMs, quint64 shown, FrameRate rate);

    bool counting_ = false;
    quint64 base_ = 0;       // pictures shown before the title's first
    int title_ = -1;
    qint64 timeMs_ = -1;     // libVLC's time at its last step
    quint64 timeShown_ = 0;  // pictures shown when that step was seen
    qint64 leadMs_ = 0;      // how far libVLC's time runs ahead of the picture
    int perFrame_ = 1;
    // After a seek to a known time: the time asked for, until a step near it
    // anchors the estimate (then -1). Steps far from it are not taken (the
    // time before the seek, still told) for a few steps, then taken anyway.
    qint64 targetMs_ = -1;
    quint64 targetShown_ = 0;
    int stepsAwayFromTarget_ = 0;
    qint64 awayMs_ = -1;     // the last step seen far from it
    bool guarded_ = false;   // the anchor was checked against the time asked for
    bool rebased_ = false;   // counting from a located picture, not a title's start
    qint64 correctionMs_ = 0;
    qint64 baseFrame_ = 0;   // the frame of the picture after base_, while counting
    int chapterTitle_ = -1;  // the title chapterStartsMs_ belong to
    std::vector<qint64> chapterStartsMs_;
};

} // namespace framelift
