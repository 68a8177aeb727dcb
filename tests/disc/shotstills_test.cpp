// Stills per shot and chapter from the shots scan, against the stills a scan
// of every frame picks: the same shots and chapters, the same stills where a
// stretch is read whole, and elsewhere a steady, lit frame of the same
// stretch that shows its own number; a fraction of the frames read; Cancel
// and a disc that cannot be read past its middle.
#include "disc/framereader.h"
#include "disc/shotstills.h"
#include "disc/titlescan.h"
#include "damagedisc.h"
#include "framecode.h"
#include "tempfolder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::DecodeFrameNumber;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// The measures of frames first..last in a scan of every frame.
std::vector<FrameMeasure> Within(const std::vector<FrameMeasure>& all, qint64 first, qint64 last)
{
    std::vector<FrameMeasure> part;
    for (const FrameMeasure& m : all) {
        if (m.frame >= first && m.frame <= last)
            part.push_back(m);
    }
    return part;
}

} // namespace

TEST(ShotStills, TheStillsAreThoseOfAScanOfEveryFrameOrSteadyLitFramesOfTheSameStretch)
{
    const struct {
        const char* disc;
        int title;
        StillsPer per;
        // Frames where a still may fall (the steady, lit parts of the
        // shots, see tests/fixtures); empty: anywhere in its stretch.
        std::vector<FrameStretch> good;
        bool numbered; // its frames carry their numbers
    } cases[] = {
        {"shots.iso", 1, StillsPer::Shot, {{0, 99}, {160, 199}, {225, 299}, {300, 374}, {425, 499}}, true},
        {"shots.iso", 1, StillsPer::Chapter, {}, true},
        // Bars, a moving picture, a zoom with a flash and a fade out.
        {"cuts.iso", 1, StillsPer::Shot, {{0, 89}, {90, 156}, {157, 269}}, false},
        {"cuts.iso", 2, StillsPer::Shot, {{0, 9}}, false},
        {"grain.iso", 1, StillsPer::Shot, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.disc) + " title " + std::to_string(c.title)
                     + (c.per == StillsPer::Shot ? " per shot" : " per chapter"));
        FrameReader reader;
        ASSERT_TRUE(reader.Open(kFixtures + u'/' + c.disc) && reader.SelectTitle(c.title))
            << reader.ErrorDetail().toStdString();
        const TitleScan every = ScanTitle(reader);
        ASSERT_TRUE(every.ok()) << every.detail.toStdString();
        const std::vector<StillChoice> expected = ChooseStills(every.frames, c.per, *reader.Title());
        const ShotStills quick = FindShotStills(reader, c.per);
        ASSERT_TRUE(quick.ok()) << quick.detail.toStdString();
        ASSERT_EQ(quick.choices.size(), expected.size());
        if (!c.good.empty()) {
            ASSERT_EQ(quick.choices.size(), c.good.size());
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("still " + std::to_string(i));
            const StillChoice& q = quick.choices[i];
            EXPECT_EQ(q.stretch, expected[i].stretch);
            ASSERT_EQ(q.frame.has_value(), expected[i].frame.has_value());
            if (!q.frame)
                continue;
            const qint64 f = *q.frame;
            EXPECT_GE(f, q.stretch.first);
            EXPECT_LE(f, q.stretch.last);
            if (q.stretch.last - q.stretch.first < 40) {
                EXPECT_EQ(f, *expected[i].frame) << "a short stretch is read whole";
            }
            if (!c.good.empty()) {
                EXPECT_GE(f, c.good[i].first) << "black, fading or moving";
                EXPECT_LE(f, c.good[i].last) << "black, fading or moving";
            }
            // As sharp as the still of the scan of every frame, nearly: the
            // sharpest steady frame of one group of pictures of the shot's
            // steadiest part, where that scan takes the sharpest of the
            // whole part (they differ by 6% at most on these discs).
            EXPECT_GE(Within(every.frames, f, f).at(0).sharpness,
                      0.9f * Within(every.frames, *expected[i].frame, *expected[i].frame).at(0).sharpness)
                << f << " against " << *expected[i].frame;
            // Among the frames around it, measured in the scan of every
            // frame, it is the sharpest steady one, and neither black nor
            // in a fade.
            const qint64 from = std::max(q.stretch.first, f - 6), to = std::min(q.stretch.last, f + 6);
            const std::vector<FrameMeasure> around = Within(every.frames, from, to);
            EXPECT_FALSE(LooksBlack(Within(every.frames, f, f).at(0)));
            EXPECT_TRUE(PickStill(around, {from, to}).has_value()) << "black or fading around " << f;
            if (!c.numbered)
                continue;
            ASSERT_TRUE(reader.Seek(f));
            const std::optional<DecodedFrame> read = reader.Read();
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->info.frame, f);
            EXPECT_EQ(DecodeFrameNumber(*read->image), f) << "a still that does not show its own number";
        }
    }
}

TEST(ShotStills, AFractionOfTheFramesIsReadAndTheReaderIsLeftAsItWas)
{
    FrameReader reader;
    ASSERT_TRUE(reader.Open(kFixtures + "/grain.iso") && reader.SelectTitle(1)) << reader.ErrorDetail().toStdString();
    ReaderOptions options;
    options.displaySize = true;
    reader.SetOptions(options);
    const qint64 frames = reader.Title()->frameCount;
    double lastDone = -1;
    int told = 0;
    const ShotStills quick = FindShotStills(reader, StillsPer::Shot, nullptr, [&](double done) {
        EXPECT_GE(done, lastDone) << "progress that goes back";
        lastDone = done;
        ++told;
    });
    ASSERT_TRUE(quick.ok()) << quick.detail.toStdString();
    EXPECT_LT(quick.framesRead, frames * 3 / 4) << "not a fraction of the frames";
    EXPECT_GT(told, 2);
    EXPECT_DOUBLE_EQ(lastDone, 1.0);
    EXPECT_EQ(reader.Options().lowres, 0);
    EXPECT_TRUE(reader.Options().displaySize);
    EXPECT_EQ(reader.Position(), 0);
}

// Cancelled in the scan and among the stills: cancelled, with the shots
// found so far, and the reader as it was.
TEST(ShotStills, CancelStopsTheReading)
{
    for (const double at : {0.0, 0.9}) {
        SCOPED_TRACE(at);
        FrameReader reader;
        ASSERT_TRUE(reader.Open(kFixtures + "/shots.iso") && reader.SelectTitle(1))
            << reader.ErrorDetail().toStdString();
        std::atomic<bool> cancel{false};
        double after = -1;
        const ShotStills quick = FindShotStills(reader, StillsPer::Shot, &cancel, [&](double done) {
            if (cancel)
                after = std::max(after, done);
            if (done >= at)
                cancel = true;
        });
        EXPECT_TRUE(quick.cancelled);
        EXPECT_FALSE(quick.ok());
        EXPECT_EQ(int(quick.error), int(DiscError::None));
        EXPECT_LE(after, std::max(at, 0.9)) << "read on after the cancel";
        // The shots were all found before the stills were picked; a scan
        // cancelled at once found one at most.
        if (at > 0) {
            EXPECT_EQ(quick.choices.size(), 5u);
        } else {
            EXPECT_LE(quick.choices.size(), 1u);
        }
        EXPECT_EQ(reader.Options().lowres, 0);
    }
}

// A disc that cannot be read past its middle says so, with the reader's
// reason; one whose noise lost some pictures has stills, none of them a
// frame that was lost.
TEST(ShotStills, AReadFailureIsReportedAndLostFramesAreNeverStills)
{
    test::TempFolder temp;
    const QString cut = temp.file("cut.iso");
    ASSERT_TRUE(test::CopyCutShort(kFixtures + "/grain.iso", cut, 0.6));
    {
        FrameReader reader;
        ASSERT_TRUE(reader.Open(cut) && reader.SelectTitle(1)) << reader.ErrorDetail().toStdString();
        const ShotStills quick = FindShotStills(reader, StillsPer::Shot);
        EXPECT_FALSE(quick.ok());
        EXPECT_FALSE(quick.cancelled);
        EXPECT_NE(int(quick.error), int(DiscError::None));
        EXPECT_FALSE(quick.detail.isEmpty());
    }
    const QString noisy = temp.file("noisy.iso");
    ASSERT_TRUE(test::CopyWithNoise(kFixtures + "/movie.iso", noisy, 600, 400, 7));
    FrameReader reader;
    ASSERT_TRUE(reader.Open(noisy) && reader.SelectTitle(1)) << reader.ErrorDetail().toStdString();
    const ShotStills quick = FindShotStills(reader, StillsPer::Shot);
    ASSERT_TRUE(quick.ok()) << quick.detail.toStdString();
    ASSERT_FALSE(quick.choices.empty());
    for (const StillChoice& c : quick.choices) {
        ASSERT_TRUE(c.frame.has_value());
        EXPECT_FALSE(*c.frame >= 200 && *c.frame <= 300) << "frame " << *c.frame << " lay in the noise";
    }
}
