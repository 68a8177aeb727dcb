// The history of frames shown: its byte budget, shared pictures, which
// entries a step may show; and matching a picture to its frame.
#include "framecode.h"

#include "disc/framereader.h"
#include "playback/framefinder.h"
#include "playback/framehistory.h"
#include "playback/framematch.h"
#include "playback/framepool.h"

#include <QPainter>

#include <cstring>
#include <map>

#include <algorithm>
#include <gtest/gtest.h>

using namespace framelift;

namespace {

std::shared_ptr<const QImage> Picture(int size = 100)
{
    auto image = std::make_shared<QImage>(size, size, QImage::Format_RGB32);
    image->fill(Qt::gray);
    return image;
}

DecodedFrame Exact(int title, qint64 frame)
{
    return DecodedFrame{Picture(), QSize(100, 100), FrameInfo{title, frame, 1, QString(), true}};
}

FrameInfo Numbered(int title, qint64 frame)
{
    return FrameInfo{title, frame, 1, QString(), true};
}

TEST(FrameHistory, TheBudgetBoundsWhatIsHeldAndTheOldestGoesFirst)
{
    FrameHistory history;
    const qint64 one = Picture()->sizeInBytes();
    history.SetBudget(3 * one);
    history.AddExact(Exact(1, 10));
    history.AddShown(Picture(), 1);
    history.AddExact(Exact(1, 12));
    EXPECT_EQ(history.size(), 3);
    EXPECT_EQ(history.bytes(), 3 * one);
    history.AddExact(Exact(1, 13));
    EXPECT_EQ(history.size(), 3);
    EXPECT_FALSE(history.Contains(1, 10)) << "the oldest went";
    EXPECT_TRUE(history.Contains(1, 13));
    history.SetBudget(one);
    EXPECT_EQ(history.size(), 1);
    EXPECT_TRUE(history.Contains(1, 13));
    history.SetBudget(0);
    EXPECT_EQ(history.size(), 0);
    history.AddShown(Picture(), 2);
    history.AddExact(Exact(1, 14));
    EXPECT_EQ(history.size(), 0) << "no budget: nothing kept";
    EXPECT_EQ(history.bytes(), 0);
}

TEST(FrameHistory, OnlyNumberedEntriesAreShownAndPicturesAreShared)
{
    FrameHistory history;
    const auto a = Picture(), b = Picture(), c = Picture(), d = Picture();
    history.AddShown(a, 5);
    history.AddShown(b, 6);
    history.AddShown(c, 7);
    history.AddShown(d, 8);
    EXPECT_FALSE(history.Find(1, 40)) << "not numbered yet";
    ASSERT_EQ(history.Unnumbered().size(), 4u);
    EXPECT_EQ(history.Unnumbered()[1].shownAs, 6u);

    history.Number(6, Numbered(1, 40), QSize(768, 576));
    const std::optional<DecodedFrame> found = history.Find(1, 40);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->image.get(), b.get()) << "the same picture, not a copy";
    EXPECT_EQ(found->displaySize, QSize(768, 576));
    EXPECT_FALSE(history.Find(2, 40)) << "another title's frame 40 is another frame";

    // A picture that turns out to be a frame held already, or no frame: it goes.
    history.Number(7, Numbered(1, 40), QSize(768, 576));
    history.Number(8, FrameInfo{}, QSize());
    EXPECT_EQ(history.size(), 2);
    EXPECT_EQ(history.Find(1, 40)->image.get(), b.get());
    // A frame already held is not replaced by a second one of that number.
    history.AddExact(Exact(1, 40));
    EXPECT_EQ(history.Find(1, 40)->image.get(), b.get());

    history.DropUnnumbered();
    EXPECT_EQ(history.size(), 1);
    EXPECT_EQ(history.numbered(), 1);
    history.Clear();
    EXPECT_EQ(history.size(), 0);
    EXPECT_EQ(history.bytes(), 0);
}

// A 720x576 picture: grey with a white block at a place of its own.
QImage Frame(int place)
{
    QImage image(720, 576, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter(&image).fillRect(40 + (place % 10) * 64, 160 + (place / 10) * 96, 64, 64, Qt::white);
    return image;
}

TEST(FrameMatch, APictureIsCertainOnlyWhenOneFrameStandsOut)
{
    std::vector<FrameThumbnail> frames;
    for (int n = 0; n < 12; ++n)
        frames.push_back({100 + n, MakeThumbnail(Frame(n))});
    // Frame 7 as another decoder gives it: a level or two off everywhere.
    QImage seven = Frame(7);
    for (int y = 0; y < seven.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(seven.scanLine(y));
        for (int x = 0; x < seven.width(); ++x) {
            const int v = std::clamp(qRed(line[x]) + ((x + y) % 3) - 1, 0, 255);
            line[x] = qRgb(v, v, v);
        }
    }
    FrameMatch m = MatchPicture(MakeThumbnail(seven), frames);
    EXPECT_TRUE(m.certain);
    EXPECT_TRUE(m.whole);
    EXPECT_EQ(m.frame, 107);
    EXPECT_LT(m.distance, 1.0);

    // A subtitle drawn over it, which no frame of the disc has, changes nothing.
    QImage subtitled = seven;
    QPainter(&subtitled).fillRect(200, 470, 320, 64, QColor(250, 240, 40));
    m = MatchPicture(MakeThumbnail(subtitled), frames);
    EXPECT_TRUE(m.certain);
    EXPECT_FALSE(m.whole) << "the subtitle's blocks were left out";
    EXPECT_EQ(m.frame, 107);
    // A frame of the disc that is not among the candidates is none of them.
    m = MatchPicture(MakeThumbnail(Frame(31)), frames);
    EXPECT_FALSE(m.certain) << m.frame;
    // An overlay over most of the picture: nothing can be told.
    QImage covered = seven;
    QPainter(&covered).fillRect(0, 0, 720, 300, QColor(250, 240, 40));
    EXPECT_FALSE(MatchPicture(MakeThumbnail(covered), frames).certain);

    // Two frames alike (a still scene): no decision by a hair.
    frames[8].thumb = frames[7].thumb;
    m = MatchPicture(MakeThumbnail(seven), frames);
    EXPECT_FALSE(m.certain);
    // A picture that is none of them, and no candidates at all.
    QImage other(720, 576, QImage::Format_RGB32);
    other.fill(Qt::black);
    EXPECT_FALSE(MatchPicture(MakeThumbnail(other), frames).certain);
    EXPECT_EQ(MatchPicture(MakeThumbnail(seven), {}).frame, -1);
    // Grids of different sizes never match.
    EXPECT_GT(ThumbnailDistance(MakeThumbnail(Frame(1)), MakeThumbnail(Frame(1).scaled(720, 480))), 1000);
}

// The player's picture, as libVLC hands it over: a buffer of the pool, then
// into the history, counted as it is shown.
void ShowInPlayer(FramePool& pool, FrameHistory& history, const QImage& picture)
{
    FramePool::Buffer* buffer = pool.acquire();
    ASSERT_NE(buffer, nullptr);
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(buffer->pixels + qsizetype(y) * buffer->bytesPerLine, picture.constScanLine(y),
                    size_t(picture.bytesPerLine()));
    ASSERT_TRUE(pool.display(buffer));
    history.AddShown(buffer->image, pool.displayed());
}

// Pictures the player showed before it jumped (its pictures come without
// time stamps, and a few of the old place still come after the jump was
// asked for) are counted as if it had played on to the frames after the
// jump. The one counted as frame 60 shows frame 28: the same picture but for
// one block of the code, which no frame around 60 has dark. It must never be
// kept as frame 60, or a step back to 60 shows 28 as "exact frame 60".
TEST(FrameHistory, APictureFromBeforeAJumpIsNeverNumberedAsAnotherFrame)
{
    const QString disc = QStringLiteral(FRAMELIFT_FIXTURE_DIR "/nav.iso");
    FrameReader reader;
    ASSERT_TRUE(reader.Open(disc));
    ASSERT_TRUE(reader.SelectTitle(1));
    std::map<qint64, QImage> frames;
    for (qint64 n = 0; n <= 90; ++n) {
        const std::optional<DecodedFrame> f = reader.Read();
        ASSERT_TRUE(f && f->info.frame == n);
        ASSERT_EQ(test::DecodeFrameNumber(*f->image), n);
        frames[n] = *f->image;
    }

    FrameHistory history;
    FramePool pool;
    pool.configure(frames[0].size());
    ShowInPlayer(pool, history, frames[28]); // the place before the jump
    for (qint64 n = 61; n <= 90; ++n)        // the jump, then on to where it paused
        ShowInPlayer(pool, history, frames[n]);
    const quint64 pausedAs = pool.displayed();

    FrameFinder finder(history, pool);
    FoundFrame r;
    ASSERT_TRUE(finder.Ensure(disc, kDefaultDeinterlace, 1, r));
    finder.Identify(IdentifyRequest{1, 90, pausedAs, 1}, r, [] { return false; });
    ASSERT_EQ(r.kind, FoundKind::Identified) << r.detail.toStdString();
    EXPECT_EQ(r.frame.info.frame, 90);
    EXPECT_EQ(test::DecodeFrameNumber(*r.frame.image), 90);
    // The older pictures are numbered in the background, one frame at a time.
    for (int i = 0; i < 1000 && finder.Verifying(); ++i)
        finder.VerifyStep(disc, kDefaultDeinterlace);
    EXPECT_FALSE(finder.Verifying());

    for (qint64 n = 61; n <= 90; ++n)
        EXPECT_TRUE(history.Contains(1, n)) << "frame " << n << " was shown without a jump: it is known";
    for (qint64 n = 0; n < 300; ++n)
        if (const std::optional<DecodedFrame> held = history.Find(1, n))
            EXPECT_EQ(test::DecodeFrameNumber(*held->image), n) << "the history holds a picture as frame " << n;
    EXPECT_TRUE(history.Unnumbered().empty()) << "what matched no frame went";
}

} // namespace
