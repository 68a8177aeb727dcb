// The estimate of the frame on screen from libVLC's figures, as a table of
// what libVLC said and which frame the estimator names.
#include "playback/frameestimator.h"

#include "disc/timecode.h"

#include <gtest/gtest.h>

using namespace framelift;

TEST(FrameEstimator, CountsFromTheTitleStartThenFollowsTheTimeWithItsLead)
{
    FrameEstimator e;
    EXPECT_EQ(e.Frame(kPalRate, 0), -1) << "nothing is known before playback starts";
    // Playback starts with 10 pictures shown before (another disc).
    e.Restart(10);
    e.Observe(-1, -1, 11, kPalRate);   // still opening
    e.Observe(1, 0, 11, kPalRate);
    EXPECT_EQ(e.Frame(kPalRate, 11), 0) << "the first picture is frame 0";
    EXPECT_EQ(e.Frame(kPalRate, 61), 50);
    // libVLC's time steps ahead of the picture: 1000 ms while frame 8 shows.
    e.Observe(1, 1000, 19, kPalRate);
    EXPECT_EQ(e.leadMs(), 1000 - 8 * 40);
    EXPECT_EQ(e.Frame(kPalRate, 19), 8) << "counting still decides";
    // A wobble of a few milliseconds is no step.
    e.Observe(1, 1004, 20, kPalRate);
    EXPECT_EQ(e.leadMs(), 680);

    // After a seek: the time at its last step, less the lead, plus the pictures since.
    e.Seeked();
    EXPECT_EQ(e.Frame(kPalRate, 30), -1) << "nothing tells before libVLC's time moves";
    e.Observe(1, 10680, 30, kPalRate); // a step: 10680 - 680 = 10000 ms = frame 250
    EXPECT_EQ(e.Frame(kPalRate, 30), 250);
    EXPECT_EQ(e.Frame(kPalRate, 35), 255);
    e.Observe(1, 10690, 36, kPalRate); // a wobble: the step stands
    EXPECT_EQ(e.Frame(kPalRate, 36), 256);
    EXPECT_EQ(e.leadMs(), 680) << "the lead is learnt only while counting";

    // Another title begins: counting from its first picture again.
    e.Observe(2, 500, 40, kPalRate);
    EXPECT_TRUE(e.counting());
    EXPECT_EQ(e.Frame(kPalRate, 40), 0);
    EXPECT_EQ(e.Frame(kPalRate, 41), 1);
}

TEST(FrameEstimator, NtscTimesCountThirtyThousandthsOfFramesPerSecond)
{
    FrameEstimator e;
    e.Restart(0);
    e.Observe(1, 0, 1, kNtscRate);
    e.Observe(1, 2002, 31, kNtscRate); // frame 30 starts at 1001 ms; lead 1001 ms
    EXPECT_EQ(e.leadMs(), 1001);
    e.Seeked();
    e.Observe(1, 1001 + 10010, 50, kNtscRate); // 10010 ms = frame 300
    EXPECT_EQ(e.Frame(kNtscRate, 50), 300);
}

TEST(FrameEstimator, CountsOnFromAKnownFrameAndAtTwoPicturesAFrame)
{
    FrameEstimator e;
    e.Restart(0);
    e.Observe(1, 0, 1, kPalRate);
    e.Seeked();
    EXPECT_FALSE(e.counting());
    // A picture matched to its frame: counting is exact again from there.
    e.Rebase(120, 250);
    EXPECT_TRUE(e.counting());
    EXPECT_EQ(e.Frame(kPalRate, 120), 250);
    EXPECT_EQ(e.Frame(kPalRate, 130), 260);
    // A double-rate deinterlacer: two pictures a frame from the frame reached.
    e.SetPicturesPerFrame(2, 130);
    EXPECT_EQ(e.picturesPerFrame(), 2);
    EXPECT_EQ(e.Frame(kPalRate, 131), 261);
    EXPECT_EQ(e.Frame(kPalRate, 132), 261);
    EXPECT_EQ(e.Frame(kPalRate, 141), 266);
    e.SetPicturesPerFrame(1, 141);
    EXPECT_EQ(e.Frame(kPalRate, 142), 267);
    EXPECT_EQ(e.Frame(kPalRate, 150), 275);
}

// libVLC's chapter runs ahead with its time: the chapter is the one whose
// start the frame has passed, by the starts learnt for its title.
TEST(FrameEstimator, TheChapterIsTheOneWhoseStartTheFrameHasPassed)
{
    FrameEstimator e;
    EXPECT_EQ(e.ChapterOf(10, kPalRate), 0) << "no starts known: no chapter";
    e.SetChapterStarts(1, {0, 4000, 8000});
    EXPECT_TRUE(e.KnowsChaptersOf(1));
    EXPECT_FALSE(e.KnowsChaptersOf(2));
    const struct {
        qint64 frame;
        int chapter;
    } cases[] = {{0, 1}, {99, 1}, {100, 2}, {199, 2}, {200, 3}, {5000, 3}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(e.ChapterOf(c.frame, kPalRate), c.chapter) << "frame " << c.frame;
    // A title whose first chapter does not start at 0 still counts as its first.
    e.SetChapterStarts(2, {1000, 2000});
    EXPECT_EQ(e.ChapterOf(0, kPalRate), 1);
    // A new start of playback learns the starts again.
    e.Restart(0);
    EXPECT_FALSE(e.KnowsChaptersOf(2));
    EXPECT_EQ(FrameEstimator::RateOf(QSize(720, 480)), kNtscRate);
    EXPECT_EQ(FrameEstimator::RateOf(QSize(720, 576)), kPalRate);
}

// After a skip to a known time, libVLC's DVD clock may still tell the time
// from before it, or fall back to the start of the cell while the picture
// goes on from where the skip landed. Each row is what libVLC tells and the
// frame the estimator names for that picture (lead 680 ms, PAL).
TEST(FrameEstimator, AfterASkipLibVlcsClockIsCheckedAgainstTheTimeAskedFor)
{
    struct Step {
        qint64 timeMs;
        quint64 shown;
        qint64 frame;
        const char* what;
    };
    struct Case {
        const char* name;
        qint64 targetMs; // -1: a move to no known time
        std::vector<Step> steps;
    };
    const auto at = [](qint64 ms) { return FrameAtMs(ms - 680, kPalRate); };
    const Case cases[] = {
        {"the clock falls back to the cell's start",
         9780,
         {{-1, 100, at(9780), "before libVLC tells anything: the time asked for"},
          {12780, 100, at(9780), "the time from before the skip is not taken"},
          {9800, 101, at(9800), "the skip taken"},
          {4980, 102, at(9840), "a fall of 4.8 s with no seek: the pictures go on"},
          {5560, 117, at(10420), "later steps carry the same correction"},
          {11080, 132, at(11080), "the clock caught up: no correction"},
          {15000, 133, at(15000), "a jump ahead (the pictures were late) is taken"}}},
        {"the skip landed elsewhere",
         9780,
         {{6000, 101, at(9780) + 1, "far from the time asked for: not yet"},
          {6600, 116, at(9780) + 16, "not yet"},
          {7200, 131, at(9780) + 31, "not yet"},
          {7800, 146, at(7800), "three steps far from it: libVLC's time is taken"},
          {4000, 147, at(4000), "no longer checked: a fall is taken"}}},
        {"a move to no known time",
         -1,
         {{12780, 100, at(12780), "taken"}, {4980, 101, at(4980), "taken"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameEstimator e;
        e.Restart(0);
        e.Observe(1, 0, 1, kPalRate);
        e.Observe(1, 1000, 9, kPalRate); // frame 8 shows: lead 1000 - 320
        ASSERT_EQ(e.leadMs(), 680);
        if (c.targetMs >= 0)
            e.SeekedTo(c.targetMs, 100);
        else
            e.Seeked();
        for (const Step& s : c.steps) {
            e.Observe(1, s.timeMs, s.shown, kPalRate);
            EXPECT_EQ(e.Frame(kPalRate, s.shown), s.frame) << s.what;
        }
    }
}

TEST(FrameEstimator, TheTimeToldIsThatOfThePicturesWhenLibVlcsClockFalls)
{
    // Counting from a located picture (frame 250 shown as picture 100), lead 680 ms.
    FrameEstimator e;
    e.Restart(0);
    e.Observe(1, 0, 1, kPalRate);
    e.Observe(1, 1000, 9, kPalRate);
    ASSERT_EQ(e.leadMs(), 680);
    e.SeekedTo(10000, 90);
    e.Rebase(100, 250);
    struct Case {
        qint64 timeMs;
        quint64 shown;
        qint64 told;
        const char* what;
    };
    const Case cases[] = {
        {10700, 100, 10700, "libVLC's clock with the pictures: its own time"},
        {4980, 110, MsOfFrame(260, kPalRate) + 680, "fallen 6 s behind the pictures: the time of the frame named"},
        {12500, 140, 12500, "a little ahead, within 2 s: its own time"},
        {15000, 141, MsOfFrame(291, kPalRate) + 680, "2.7 s ahead of the pictures: the time of the frame named"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e.TimeMs(c.timeMs, kPalRate, c.shown), c.told) << c.what;

    // Not counting, after a fall the estimator corrected: libVLC's time with
    // the correction, which is the time of the frame named.
    FrameEstimator f;
    f.Restart(0);
    f.Observe(1, 0, 1, kPalRate);
    f.Observe(1, 1000, 9, kPalRate);
    f.SeekedTo(9780, 100);
    f.Observe(1, 9800, 101, kPalRate);
    f.Observe(1, 4980, 102, kPalRate);
    ASSERT_NE(f.clockCorrectionMs(), 0);
    f.Observe(1, 5560, 117, kPalRate);
    EXPECT_EQ(f.TimeMs(5560, kPalRate, 117), 5560 + f.clockCorrectionMs());
    EXPECT_NEAR(double(f.TimeMs(5560, kPalRate, 117)), double(MsOfFrame(f.Frame(kPalRate, 117), kPalRate) + 680), 80.0);
}
