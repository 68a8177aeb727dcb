// Black bars: the rule on made-up pictures, and the search and the cropped
// stills on the authored still disc (a letterboxed, a pillarboxed and an
// all-black title) and on a disc without bars.
#include "disc/blackbars.h"
#include "disc/framereader.h"
#include "framecode.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::DecodeFrameNumber;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);
const QSize kPal(720, 576);

// A picture of the coded size: black, with the given rectangle in grey.
QImage Picture(QRect lit, QColor colour = QColor(128, 128, 128))
{
    QImage image(kPal, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (!lit.isEmpty()) {
        QPainter p(&image);
        p.fillRect(lit, colour);
    }
    return image;
}

TEST(BarSearch, FindsTheBarsAllSampledPicturesShare)
{
    const QRect whole(QPoint(0, 0), kPal);
    struct Case {
        const char* name;
        std::vector<QImage> pictures;
        QRect area;
    };
    const Case cases[] = {
        {"letterbox", {Picture({0, 72, 720, 432})}, {0, 72, 720, 432}},
        {"pillarbox", {Picture({96, 0, 528, 576})}, {96, 0, 528, 576}},
        {"black frames among them count for nothing",
         {Picture({}), Picture({0, 72, 720, 432}), Picture({})},
         {0, 72, 720, 432}},
        // A dark scene leaves more black at the edges: the other frames
        // show where the picture ends.
        {"a dark frame keeps the picture of the others",
         {Picture({0, 72, 720, 432}), Picture({100, 200, 300, 100})},
         {0, 72, 720, 432}},
        {"odd edges go inward to even lines", {Picture({3, 71, 711, 433})}, {4, 72, 710, 432}},
        {"a picture to the edges is whole", {Picture(whole)}, whole},
        {"an all-black title is whole", {Picture({}), Picture({})}, whole},
        {"nothing sampled is whole", {}, whole},
        {"a dark line (mean 20) is black", {Picture({0, 72, 720, 432}), Picture(whole, QColor(20, 20, 20))},
         {0, 72, 720, 432}},
        // A small light patch on black is more likely a dark title than bars.
        {"too little left is whole", {Picture({300, 250, 100, 60})}, whole},
        {"another size is passed over", {QImage(QSize(720, 480), QImage::Format_RGB32)}, whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarSearch search(kPal);
        for (const QImage& picture : c.pictures)
            search.Add(picture);
        EXPECT_EQ(search.Area(), c.area);
    }
}

TEST(CropMode, ReadsOffAndAuto)
{
    EXPECT_EQ(CropModeFromText(QStringLiteral("off")), CropMode::Off);
    EXPECT_EQ(CropModeFromText(QStringLiteral("AUTO")), CropMode::Auto);
    for (const char* bad : {"", "on", "auto ", "1", "autox"})
        EXPECT_FALSE(CropModeFromText(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(CropText(QRect(0, 72, 720, 432)), QStringLiteral("720x432+0+72"));
}

QRect AreaOf(const QString& disc, int title)
{
    FrameReader reader;
    if (!reader.Open(kFixtures + u'/' + disc) || !reader.SelectTitle(title)) {
        ADD_FAILURE() << disc.toStdString() << ": " << reader.ErrorDetail().toStdString();
        return {};
    }
    return FindPictureArea(reader);
}

TEST(BlackBars, FoundOnceFromFramesOverTheTitle)
{
    struct Case {
        const char* disc;
        int title;
        QRect area;
    };
    const Case cases[] = {
        {"stills.iso", 1, {0, 72, 720, 432}},  // letterbox, its first frames black
        {"stills.iso", 2, {96, 0, 528, 576}},  // pillarbox
        {"stills.iso", 3, {0, 0, 720, 576}},   // black throughout: left whole
        {"stills.iso", 4, {0, 0, 720, 576}},   // colour bars to the edges
        {"movie.iso", 1, {0, 0, 720, 576}},    // no bars (its code blocks are black)
        {"ntsc.iso", 1, {0, 0, 720, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.disc) + " title " + std::to_string(c.title));
        EXPECT_EQ(AreaOf(QString::fromLatin1(c.disc), c.title), c.area);
    }
}

// Frame n of a title of the still disc, cropped to the title's bars.
std::optional<DecodedFrame> CroppedFrame(int title, qint64 n)
{
    FrameReader reader;
    if (!reader.Open(kFixtures + QStringLiteral("/stills.iso")) || !reader.SelectTitle(title))
        return std::nullopt;
    const QRect area = FindPictureArea(reader);
    if (!reader.Seek(n))
        return std::nullopt;
    const std::optional<DecodedFrame> f = reader.Read();
    if (!f)
        return std::nullopt;
    return CropFrame(*f, area);
}

int MeanOfRow(const QImage& image, int y)
{
    long sum = 0;
    for (int x = 0; x < image.width(); ++x)
        sum += qGray(image.pixel(x, y));
    return int(sum / image.width());
}

int MeanOfColumn(const QImage& image, int x)
{
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        sum += qGray(image.pixel(x, y));
    return int(sum / image.height());
}

TEST(BlackBars, LetterboxedStillKeepsThePictureToItsEdges)
{
    const std::optional<DecodedFrame> f = CroppedFrame(1, 25);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->crop, QRect(0, 72, 720, 432));
    ASSERT_EQ(f->image->size(), QSize(720, 432));
    EXPECT_EQ(f->displaySize, QSize(768, 432)); // 4:3 at the area's height
    const QImage& image = *f->image;
    // The picture's white edge lines are there whole, and no bar line is left.
    for (int y : {0, 1, 6, 7, image.height() - 8, image.height() - 1})
        EXPECT_GT(MeanOfRow(image, y), 200) << "row " << y;
    for (int y : {9, image.height() - 10})
        EXPECT_NEAR(MeanOfRow(image, y), 128, 12) << "row " << y;
    // The frame's own number, read where the picture carries it.
    QImage frame(QSize(720, 576), QImage::Format_RGB32);
    frame.fill(QColor(128, 128, 128));
    QPainter(&frame).drawImage(0, 0, image);
    EXPECT_EQ(DecodeFrameNumber(frame), 25);
}

TEST(BlackBars, PillarboxedStillKeepsThePictureToItsEdges)
{
    const std::optional<DecodedFrame> f = CroppedFrame(2, 30);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->crop, QRect(96, 0, 528, 576));
    ASSERT_EQ(f->image->size(), QSize(528, 576));
    EXPECT_EQ(f->displaySize, QSize(563, 576)); // 528 * 768 / 720 = 563.2
    const QImage& image = *f->image;
    for (int x : {0, 1, 6, 7, image.width() - 8, image.width() - 1})
        EXPECT_GT(MeanOfColumn(image, x), 200) << "column " << x;
    for (int x : {9, image.width() - 10})
        EXPECT_NEAR(MeanOfColumn(image, x), 128, 12) << "column " << x;
}

TEST(BlackBars, WholePictureIsNotCut)
{
    const std::optional<DecodedFrame> f = CroppedFrame(3, 10);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->crop, QRect(0, 0, 720, 576));
    EXPECT_EQ(f->image->size(), QSize(720, 576));
    EXPECT_EQ(f->displaySize, QSize(768, 576));
}

TEST(BlackBars, CroppedImageOutlivesTheFrame)
{
    std::shared_ptr<const QImage> image;
    {
        DecodedFrame full;
        full.image = std::make_shared<const QImage>(Picture({0, 72, 720, 432}, Qt::white));
        full.displaySize = QSize(1024, 576);
        const DecodedFrame cropped = CropFrame(full, QRect(0, 72, 720, 432));
        EXPECT_EQ(cropped.displaySize, QSize(1024, 432));
        image = cropped.image;
    }
    ASSERT_EQ(image->size(), QSize(720, 432));
    EXPECT_EQ(image->pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image->pixel(719, 431), qRgb(255, 255, 255));
    EXPECT_EQ(CropFrame(DecodedFrame{}, QRect(0, 0, 4, 4)).image, nullptr);
}

} // namespace
