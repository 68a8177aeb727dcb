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
    // The cap in bytes (HistoryMB) and the number of frames both bound it.
    struct Case {
        const char* what;
        qint64 bytes;
        int frames;
        int held;
    };
    const qint64 one = Picture()->sizeInBytes();
    const Case cases[] = {
        {"three frames' bytes", 3 * one, FrameHistory::DefaultFrames, 3},
        {"three frames", FrameHistory::DefaultBudget, 3, 3},
        {"one frame's bytes", one, FrameHistory::DefaultFrames, 1},
        {"no bytes", 0, FrameHistory::DefaultFrames, 0},
        {"no frames", FrameHistory::DefaultBudget, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameHistory history;
        history.SetBudget(c.bytes);
        history.SetFrameBudget(c.frames);
        for (qint64 n = 10; n < 14; ++n)
            history.AddExact(Exact(1, n));
        EXPECT_EQ(history.numbered(), c.held);
        EXPECT_EQ(history.bytes(), c.held * one);
        EXPECT_EQ(history.Contains(1, 13), c.held > 0) << "the newest stays";
        EXPECT_EQ(history.Contains(1, 10), c.held > 3) << "the oldest went first";
        history.AddShown(Picture(), 1);
        EXPECT_EQ(history.Unnumbered().size(), c.held > 0 ? 1u : 0u) << "no budget: nothing kept";
    }
    // A smaller budget lets the oldest go at once.
    FrameHistory history;
    for (qint64 n = 10; n < 14; ++n)
        history.AddExact(Exact(1, n));
    history.SetFrameBudget(1);
    EXPECT_EQ(history.size(), 1);
    EXPECT_TRUE(history.Contains(1, 13));
}

TEST(FrameHistory, PicturesShownAreKeptAsTheirGridOnly)
{
    FrameHistory history;
    auto colour = std::make_shared<QImage>(64, 48, QImage::Format_RGB32);
    colour->fill(QColor(200, 40, 10));
    history.AddShown(colour, 5);
    history.AddShown(Picture(), 6);
    ASSERT_EQ(history.Unnumbered().size(), 2u);
    const ShownPicture first = history.Unnumbered()[0];
    EXPECT_EQ(first.shownAs, 5u);
    // The grid is all that matching compares: 4x3 cells for 64x48 pixels,
    // 6x6 for 100x100, and nothing of the picture itself.
    EXPECT_EQ(history.bytes(), 4 * 3 + 6 * 6);
    EXPECT_EQ(first.thumb.cells, MakeThumbnail(*colour).cells);
    // Weighted as the grids weigh it: (200*77 + 40*150 + 10*29) >> 8.
    EXPECT_EQ(first.thumb.cells, std::vector<quint8>(12, quint8(84)));
    QImage grey(64, 48, QImage::Format_Grayscale8);
    grey.fill(84);
    EXPECT_EQ(MakeThumbnail(grey).cells, first.thumb.cells) << "a brightness image gives the same grid";
    // A picture too small for one cell tells nothing: it is not kept.
    history.AddShown(std::make_shared<QImage>(8, 8, QImage::Format_RGB32), 7);
    EXPECT_EQ(history.Unnumbered().size(), 2u);
    EXPECT_FALSE(history.Find(1, 40)) << "a picture shown is never a step's frame";

    // Matched or not, a picture goes once the pause is identified: steps
    // show the reader's frames.
    history.Number(6, Numbered(1, 40), QSize(768, 576));
    EXPECT_EQ(history.Unnumbered().size(), 1u);
    EXPECT_FALSE(history.Find(1, 40));
    const DecodedFrame exact = Exact(1, 40);
    history.AddExact(exact);
    const std::optional<DecodedFrame> found = history.Find(1, 40);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->image.get(), exact.image.get()) << "a frame without its decoder's picture is shared, not copied";
    EXPECT_FALSE(history.Find(2, 40)) << "another title's frame 40 is another frame";
    // A frame already held is not replaced by a second one of that number.
    history.AddExact(Exact(1, 40));
    EXPECT_EQ(history.Find(1, 40)->image.get(), exact.image.get());

    history.DropUnnumbered();
    EXPECT_EQ(history.size(), 1);
    EXPECT_EQ(history.numbered(), 1);
    history.Clear();
    EXPECT_EQ(history.size(), 0);
    EXPECT_EQ(history.bytes(), 0);
}

TEST(FrameHistory, AFrameIsKeptAsTheDecodersPictureAndShownAsTheReadersImage)
{
    const QString disc = QStringLiteral(FRAMELIFT_FIXTURE_DIR "/nav.iso");
    FrameReader reader;
    ASSERT_TRUE(reader.Open(disc));
    ReaderOptions options = reader.Options();
    options.keepSource = true;
    reader.SetOptions(options);
    ASSERT_TRUE(reader.SelectTitle(1));
    FrameHistory history;
    std::vector<QImage> read;
    for (qint64 n = 0; n < 6; ++n) {
        const std::optional<DecodedFrame> f = reader.Read();
        ASSERT_TRUE(f && f->source);
        read.push_back(*f->image);
        history.AddExact(*f);
    }
    // A 4:2:0 picture: 12 bits a pixel against the image's 32.
    EXPECT_LE(history.bytes(), 6 * read[0].sizeInBytes() / 2);
    for (qint64 n = 0; n < 6; ++n) {
        const std::optional<DecodedFrame> held = history.Find(1, n);
        ASSERT_TRUE(held);
        EXPECT_EQ(*held->image, read[size_t(n)]) << "frame " << n << " is the reader's image to the bit";
        EXPECT_EQ(test::DecodeFrameNumber(*held->image), n);
    }
}

// A 720x576 picture: grey with a white block at a place of its own.
QImage Frame(int place)
{
    QImage image(720, 576, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter(&image).fillRect(40 + (place % 10) * 64, 160 + (place / 10) * 96, 64, 64, Qt::white);
    return image;
}

TEST(FrameMatch, EachCellOfTheGridIsItsBlocksBrightness)
{
    // One colour a 16x16 block, in a picture of 4x2 blocks plus a strip
    // that makes no whole block: white must not overflow the sums, and
    // each block lands in its own cell, row by row.
    struct Case {
        QColor colour;
        int level; // (77 R + 150 G + 29 B) / 256
    };
    const Case cases[] = {
        {QColor(255, 255, 255), 255}, {QColor(0, 0, 0), 0},     {QColor(255, 0, 0), 76},
        {QColor(0, 255, 0), 149},     {QColor(0, 0, 255), 28},  {QColor(200, 40, 10), 84},
        {QColor(128, 128, 128), 128}, {QColor(16, 235, 16), 144},
    };
    QImage picture(4 * 16 + 7, 2 * 16 + 5, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    QPainter painter(&picture);
    for (int i = 0; i < 8; ++i)
        painter.fillRect((i % 4) * 16, (i / 4) * 16, 16, 16, cases[i].colour);
    painter.end();
    const Thumbnail grid = MakeThumbnail(picture);
    ASSERT_EQ(grid.cols, 4);
    ASSERT_EQ(grid.rows, 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(int(grid.cells[size_t(i)]), cases[i].level) << cases[i].colour.name().toStdString();
    // A picture of the decoder's grain: within a level of the mean of the
    // brightness of the pixels it reads.
    QImage grain(32, 32, QImage::Format_RGB32);
    quint32 seed = 12345;
    double sum = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const QRgb p = qRgb(int(seed >> 24), int((seed >> 16) & 0xff), int((seed >> 8) & 0xff));
            grain.setPixel(x, y, p);
            if (x < 16 && y < 16 && x % 2 == 0 && y % 2 == 0)
                sum += (qRed(p) * 77 + qGreen(p) * 150 + qBlue(p) * 29) / 256.0;
        }
    }
    EXPECT_NEAR(MakeThumbnail(grain).cells[0], sum / 64, 1.0);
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
    for (qint64 n = 0; n < 300; ++n) {
        if (const std::optional<DecodedFrame> held = history.Find(1, n)) {
            EXPECT_EQ(test::DecodeFrameNumber(*held->image), n) << "the history holds a picture as frame " << n;
        }
    }
    EXPECT_TRUE(history.Unnumbered().empty()) << "what matched no frame went";
}

} // namespace
