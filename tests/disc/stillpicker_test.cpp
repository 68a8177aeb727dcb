// Shots and stills on the disc of shots cut at known frames (shots.iso):
// the scan sees every frame once, the cuts fall where the sources were
// joined, and each still is a steady, sharp frame of its shot or chapter,
// never a black or fading one. The rules on made-up measures where a disc
// cannot show them plainly.
#include "disc/framereader.h"
#include "disc/stillpicker.h"
#include "disc/titlescan.h"
#include "framecode.h"

#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::DecodeFrameNumber;

namespace {

// Folder of the fixture discs, fixed at build time by FRAMELIFT_FIXTURE_DIR; each test joins a
// disc's name to it with a slash.
const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// Where a still of the shots disc may fall: the steady, lit frames
// of each shot (see tests/fixtures/make-shots-disc).
const FrameStretch kGoodFrames[] = {{0, 99}, {160, 199}, {225, 299}, {300, 374}, {425, 499}};

// True when the frame lies in any of kGoodFrames, both ends included. For example, 150 falls
// between {0, 99} and {160, 199} and is false, while 160 is true. Chapter stills use this check
// rather than a range picked by index, because a chapter's stretch is not one of these shots.
bool Good(qint64 frame)
{
    return std::any_of(std::begin(kGoodFrames), std::end(kGoodFrames),
                       [frame](const FrameStretch& s) { return frame >= s.first && frame <= s.last; });
}

// Keeps the reader together with its scan, so a test can read pictures back after scanning. open()
// must succeed before either member is used.
struct Scanned {
    FrameReader reader;
    TitleScan scan;
    bool open(const QString& disc, int title)
    {
        // A failed open or title selection is reported once here and returns false without
        // scanning, so the caller's ASSERT_TRUE stops the test.
        if (!reader.Open(kFixtures + u'/' + disc) || !reader.SelectTitle(title)) {
            ADD_FAILURE() << disc.toStdString() << ": " << reader.ErrorDetail().toStdString();
            return false;
        }
        scan = ScanTitle(reader);
        // scan.ok() is both expected and returned. A failed scan is therefore reported once with
        // its detail, and the caller still stops.
        EXPECT_TRUE(scan.ok()) << scan.detail.toStdString();
        return scan.ok();
    }
};

// The picture of a frame, read exactly, shows that frame's number.
void ExpectShows(FrameReader& reader, qint64 frame)
{
    // Seek, then Read: the reader must report the very frame sought. The number drawn in that
    // picture must also decode to it, which proves that a still's index names the picture actually
    // shown.
    ASSERT_TRUE(reader.Seek(frame));
    const std::optional<DecodedFrame> read = reader.Read();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->info.frame, frame);
    EXPECT_EQ(DecodeFrameNumber(*read->image), frame) << "a still that does not show its own number";
}

// Builds a made-up measure carrying only the fields the still rules are tested on. Sharpness 100
// and contrast 40 are used when a case does not set them. follows is false only for frame 0, so
// every later frame counts as coming right after the one before.
FrameMeasure Measure(qint64 frame, float brightness, float change, float sharpness = 100, float contrast = 40)
{
    FrameMeasure m;
    m.frame = frame;
    m.brightness = brightness;
    m.contrast = contrast;
    m.change = change;
    m.sharpness = sharpness;
    m.follows = frame > 0;
    return m;
}

} // namespace

TEST(StillPicker, TheScanMeasuresEveryFrameOnceAndLeavesTheReaderAsItWas)
{
    Scanned s;
    ASSERT_TRUE(s.open("shots.iso", 1));
    const qint64 frames = s.reader.Title()->frameCount;
    // There must be one measure per frame, with the measure at index i being frame i, so no frame
    // is skipped or read twice.
    ASSERT_EQ(qint64(s.scan.frames.size()), frames);
    for (qint64 i = 0; i < frames; ++i)
        ASSERT_EQ(s.scan.frames[size_t(i)].frame, i);
    // Afterwards the reader must be back at full resolution (lowres 0) and at position 0, so the
    // first Read gives frame 0 at the coded 720x576.
    EXPECT_EQ(s.reader.Options().lowres, 0);
    EXPECT_EQ(s.reader.Position(), 0);
    const std::optional<DecodedFrame> first = s.reader.Read();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->image->size(), QSize(720, 576)); // full size again
}

TEST(StillPicker, ShotsAreCutWhereTheSourcesWereJoined)
{
    const struct {
        const char* disc;
        int title;
        std::vector<qint64> firsts;
    } cases[] = {
        {"shots.iso", 1, {0, 100, 200, 300, 425}},
        // One picture whose number changes: the number alone never cuts.
        {"movie.iso", 1, {0}},
        {"nav.iso", 1, {0}},
        {"ntsc.iso", 1, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc);
        Scanned s;
        ASSERT_TRUE(s.open(c.disc, c.title));
        std::vector<qint64> firsts;
        const std::vector<FrameStretch> shots = FindShots(s.scan.frames);
        for (const FrameStretch& shot : shots)
            firsts.push_back(shot.first);
        EXPECT_EQ(firsts, c.firsts);
        ASSERT_FALSE(shots.empty());
        // The last shot must end on the title's final frame, so together the shots reach the
        // title's end.
        EXPECT_EQ(shots.back().last, s.reader.Title()->frameCount - 1);
    }
}

TEST(StillPicker, EachShotsStillIsASteadyLitFrameOfIt)
{
    Scanned s;
    ASSERT_TRUE(s.open("shots.iso", 1));
    // One still per shot, in the same order as kGoodFrames, so index i pairs shot i with its
    // steady, lit range.
    const std::vector<StillChoice> stills = ChooseStills(s.scan.frames, StillsPer::Shot, *s.reader.Title());
    ASSERT_EQ(stills.size(), std::size(kGoodFrames));
    for (size_t i = 0; i < stills.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(stills[i].frame.has_value());
        const qint64 f = *stills[i].frame;
        EXPECT_GE(f, kGoodFrames[i].first) << "not the steady, lit part of shot " << i + 1;
        EXPECT_LE(f, kGoodFrames[i].last) << "not the steady, lit part of shot " << i + 1;
        ExpectShows(s.reader, f);
    }
}

TEST(StillPicker, EachChaptersStillIsAGoodFrameOfIt)
{
    Scanned s;
    ASSERT_TRUE(s.open("shots.iso", 1));
    const TitleInfo& title = *s.reader.Title();
    // shots.iso has three chapters. Each still's stretch must start at its chapter's first frame.
    // ChapterOf counts from 1, hence i + 1.
    ASSERT_EQ(title.chapters.size(), 3);
    const std::vector<StillChoice> stills = ChooseStills(s.scan.frames, StillsPer::Chapter, title);
    ASSERT_EQ(stills.size(), 3u);
    for (size_t i = 0; i < stills.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stills[i].stretch.first, title.chapters[qsizetype(i)].firstFrame);
        ASSERT_TRUE(stills[i].frame.has_value());
        const qint64 f = *stills[i].frame;
        EXPECT_EQ(title.ChapterOf(f), int(i) + 1);
        EXPECT_TRUE(Good(f)) << f << " is black, fading or moving";
        ExpectShows(s.reader, f);
    }
}

TEST(StillPicker, BlackFadingAndMovingFramesAreNeverTheStill)
{
    // brightness, change from the frame before, sharpness per frame
    struct Case {
        const char* what;
        std::vector<FrameMeasure> frames;
        std::optional<qint64> still;
    };
    std::vector<Case> cases;
    {
        // Brightness 16 with no sharpness or contrast in all 30 frames: no frame qualifies, so
        // PickStill gives no still.
        Case c{"black throughout", {}, std::nullopt};
        for (int i = 0; i < 30; ++i)
            c.frames.push_back(Measure(i, 16, 0, 0, 0));
        cases.push_back(c);
    }
    {
        // Frames 0-19 brighten by 5 a frame from 16 with change 5. Frames 20-39 hold at 116 with
        // change 1, and frame 27 is the sharpest of them (300 against 200), so 27 is expected.
        Case c{"a fade from black, then steady: the sharpest steady frame", {}, 27};
        for (int i = 0; i < 20; ++i)
            c.frames.push_back(Measure(i, 16 + i * 5, 5, 50));
        for (int i = 20; i < 40; ++i)
            c.frames.push_back(Measure(i, 116, 1, i == 27 ? 300 : 200));
        cases.push_back(c);
    }
    {
        // Frames 0-29 change by 25 at sharpness 900. The held frames 30-44 change by 1, and frame
        // 35 at 400 beats the others at 100, so the still is 35 even though every moving frame is
        // sharper.
        Case c{"moving, then held: the held part even when a moving frame is sharper", {}, 35};
        for (int i = 0; i < 30; ++i)
            c.frames.push_back(Measure(i, 120, 25, 900));
        for (int i = 30; i < 45; ++i)
            c.frames.push_back(Measure(i, 120, 1, i == 35 ? 400 : 100));
        cases.push_back(c);
    }
    {
        // Frames 15-29 dim by 7 a frame, from 113 down to 15, at sharpness 500. The still must
        // come from the steady frames 0-14, where frame 3 at 200 is the sharpest.
        Case c{"steady, then fading out: never the fade", {}, 3};
        for (int i = 0; i < 15; ++i)
            c.frames.push_back(Measure(i, 120, 1, i == 3 ? 200 : 100));
        for (int i = 15; i < 30; ++i)
            c.frames.push_back(Measure(i, 120 - (i - 14) * 7, 7, 500));
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is passed whole, as one stretch from frame 0 to its last frame.
        const FrameStretch all{0, c.frames.back().frame};
        EXPECT_EQ(PickStill(c.frames, all), c.still);
    }
}
