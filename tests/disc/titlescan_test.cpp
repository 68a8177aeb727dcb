// The title scan for shots: the key pictures first, then every frame only
// where they differ more than grain and motion make them. It cuts exactly
// where the sources were joined (on the grainy disc too, where a frame
// differs from the one before in every pixel), reads a fraction of the
// frames, and leaves the reader as it was.
#include "disc/framereader.h"
#include "disc/stillpicker.h"
#include "disc/titlescan.h"
#include "damagedisc.h"
#include "tempfolder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace framelift;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

std::vector<qint64> Firsts(const std::vector<FrameStretch>& shots)
{
    std::vector<qint64> firsts;
    for (const FrameStretch& shot : shots)
        firsts.push_back(shot.first);
    return firsts;
}

} // namespace

TEST(TitleScan, ShotsAreCutWhereTheSourcesWereJoinedAtEitherDepth)
{
    const struct {
        const char* disc;
        std::vector<qint64> firsts;
    } cases[] = {
        {"shots.iso", {0, 100, 200, 300, 425}},
        // Fresh grain in every frame, cuts inside groups of pictures (see
        // tests/fixtures/make-grain-shots-disc).
        {"grain.iso", {0, 67, 142, 204, 252}},
        // One picture whose number changes: the number alone never cuts.
        {"movie.iso", {0}},
        {"ntsc.iso", {0}},
    };
    for (const ScanDepth depth : {ScanDepth::EveryFrame, ScanDepth::Shots}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.disc) + (depth == ScanDepth::Shots ? " (shots)" : " (every frame)"));
            FrameReader reader;
            ASSERT_TRUE(reader.Open(kFixtures + u'/' + c.disc) && reader.SelectTitle(1))
                << reader.ErrorDetail().toStdString();
            const TitleScan scan = ScanTitle(reader, nullptr, nullptr, depth);
            ASSERT_TRUE(scan.ok()) << scan.detail.toStdString();
            const std::vector<FrameStretch> shots = FindShots(scan.frames);
            const std::vector<qint64> found = Firsts(shots);
            ASSERT_EQ(found.size(), c.firsts.size()) << "cuts that are not there, or cuts missed";
            for (size_t i = 0; i < found.size(); ++i)
                EXPECT_LE(std::abs(found[i] - c.firsts[i]), 1) << "cut " << i << " at " << found[i];
            EXPECT_EQ(shots.back().last, reader.Title()->frameCount - 1);
        }
    }
}

TEST(TitleScan, TheShotsScanReadsAFractionOfTheFramesInOrderAndLeavesTheReaderAsItWas)
{
    for (const char* disc : {"grain.iso", "movie.iso"}) {
        SCOPED_TRACE(disc);
        FrameReader reader;
        ASSERT_TRUE(reader.Open(kFixtures + u'/' + disc) && reader.SelectTitle(1))
            << reader.ErrorDetail().toStdString();
        ReaderOptions options;
        options.displaySize = true;
        reader.SetOptions(options);
        const qint64 frames = reader.Title()->frameCount;
        const TitleScan scan = ScanTitle(reader, nullptr, nullptr, ScanDepth::Shots);
        ASSERT_TRUE(scan.ok()) << scan.detail.toStdString();
        ASSERT_FALSE(scan.frames.empty());
        EXPECT_LT(qint64(scan.frames.size()), frames / 2) << "not a fraction of the frames";
        EXPECT_EQ(scan.frames.front().frame, 0);
        for (size_t i = 1; i < scan.frames.size(); ++i) {
            const FrameMeasure& m = scan.frames[i];
            ASSERT_GT(m.frame, scan.frames[i - 1].frame) << "out of order or twice";
            // Compared with the picture before it in the list, or with none.
            if (m.step > 0) {
                EXPECT_EQ(m.frame - m.step, scan.frames[i - 1].frame) << "frame " << m.frame;
            }
            EXPECT_EQ(m.follows, m.step == 1) << "frame " << m.frame;
        }
        EXPECT_EQ(reader.Options().lowres, 0);
        EXPECT_FALSE(reader.Options().keyPicturesOnly);
        EXPECT_TRUE(reader.Options().displaySize);
        EXPECT_EQ(reader.Position(), 0);
        const std::optional<DecodedFrame> first = reader.Read();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->info.frame, 0);
        EXPECT_EQ(first->image->size(), QSize(768, 576)); // full size again, at the display size
    }
}

// The shots scan cuts exactly where a scan of every frame cuts: at a
// group's first frame and inside a group, not at a flash or in a fade, on a
// title shorter than a group, under grain, and on a disc whose noise lost
// some of its pictures (those frames are not in the list at either depth,
// and no other frame takes their numbers).
TEST(TitleScan, TheShotsScanCutsExactlyWhereAScanOfEveryFrameCuts)
{
    test::TempFolder temp;
    const QString damaged = temp.file("damaged.iso");
    ASSERT_TRUE(test::CopyMovieWithNoise(damaged));
    const struct {
        QString disc;
        int title;
        std::vector<qint64> firsts;
        qint64 lostFrom = -1, lostTo = -1; // frames in the noise, never listed
    } cases[] = {
        // Groups of exactly 15: a cut at frame 90 (a group's first), one at
        // 157 (inside one), a flash at 230-231 and a fade at 270-299.
        {kFixtures + "/cuts.iso", 1, {0, 90, 157}},
        {kFixtures + "/cuts.iso", 2, {0}}, // 10 frames, less than a group
        {kFixtures + "/grain.iso", 1, {0, 67, 142, 204, 252}},
        {kFixtures + "/shots.iso", 1, {0, 100, 200, 300, 425}},
        {damaged, 1, {0}, 200, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc.toStdString() + " title " + std::to_string(c.title));
        std::vector<qint64> found[2];
        for (const ScanDepth depth : {ScanDepth::EveryFrame, ScanDepth::Shots}) {
            FrameReader reader;
            ASSERT_TRUE(reader.Open(c.disc) && reader.SelectTitle(c.title)) << reader.ErrorDetail().toStdString();
            const TitleScan scan = ScanTitle(reader, nullptr, nullptr, depth);
            ASSERT_TRUE(scan.ok()) << scan.detail.toStdString();
            ASSERT_FALSE(scan.frames.empty());
            EXPECT_EQ(scan.frames.front().frame, 0);
            EXPECT_EQ(scan.frames.back().frame, reader.Title()->frameCount - 1) << "the title's end is read";
            for (const FrameMeasure& m : scan.frames)
                EXPECT_FALSE(m.frame >= c.lostFrom && m.frame <= c.lostTo) << "frame " << m.frame << " lay in the noise";
            found[depth == ScanDepth::Shots] = Firsts(FindShots(scan.frames));
        }
        EXPECT_EQ(found[1], found[0]) << "the shots scan cuts elsewhere than the scan of every frame";
        ASSERT_EQ(found[1].size(), c.firsts.size()) << "cuts that are not there, or cuts missed";
        for (size_t i = 0; i < c.firsts.size(); ++i)
            EXPECT_LE(std::abs(found[1][i] - c.firsts[i]), 1) << "cut " << i << " at " << found[1][i];
    }
}

// A disc that cannot be read past its middle: the scan says so at either
// depth, with the reader's reason, and never passes for a whole title.
TEST(TitleScan, AReadFailureInTheMiddleIsReported)
{
    test::TempFolder temp;
    const QString cut = temp.file("cut.iso");
    ASSERT_TRUE(test::CopyCutShort(kFixtures + "/grain.iso", cut, 0.6));
    for (const ScanDepth depth : {ScanDepth::EveryFrame, ScanDepth::Shots}) {
        SCOPED_TRACE(depth == ScanDepth::Shots ? "shots" : "every frame");
        FrameReader reader;
        ASSERT_TRUE(reader.Open(cut) && reader.SelectTitle(1)) << reader.ErrorDetail().toStdString();
        const TitleScan scan = ScanTitle(reader, nullptr, nullptr, depth);
        EXPECT_FALSE(scan.ok());
        EXPECT_FALSE(scan.cancelled);
        EXPECT_NE(int(scan.error), int(DiscError::None));
        EXPECT_FALSE(scan.detail.isEmpty());
    }
}
