// Square pixels and the encoders: sizes, the pixels written, every PNG
// filter, and frames that need no scaling.
#include "capture/imageencoder.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace framelift;

namespace {

// A PAL frame of four coloured quadrants with a black bar at x 360..419:
// scaled to 768 wide the bar lies at 384..447, so its place shows the scaling.
QImage makeFrame(QSize size = QSize(720, 576))
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    const int w = size.width(), h = size.height();
    p.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(30, 200, 40));
    p.fillRect(0, h / 2, w / 2, h / 2, QColor(40, 50, 210));
    p.fillRect(w / 2, h / 2, w - w / 2, h / 2, QColor(240, 240, 240));
    p.fillRect(w / 2, 0, w / 12, h, Qt::black);
    // A ramp and some texture, so every filter has work to do.
    for (int x = 0; x < w; ++x)
        p.fillRect(x, h - 40, 1, 40, QColor(x * 255 / w, (x * 7) % 256, 255 - x * 255 / w));
    p.end();
    return img;
}

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(ImageEncoder, DisplaySizeSquaresThePixelsKeepingTheHeight)
{
    struct Case {
        QSize coded;
        int num, den;
        QSize expected;
    };
    const Case cases[] = {
        {{720, 576}, 16, 15, {768, 576}},  // PAL 4:3
        {{720, 576}, 64, 45, {1024, 576}}, // PAL 16:9
        {{720, 480}, 8, 9, {640, 480}},    // NTSC 4:3
        {{720, 480}, 32, 27, {853, 480}},  // NTSC 16:9, 853.3 rounds down
        {{704, 576}, 12, 11, {768, 576}},
        {{704, 576}, 16, 15, {751, 576}},  // 750.9 rounds up
        {{352, 288}, 1, 1, {352, 288}},
        {{720, 576}, 0, 0, {720, 576}},    // unknown aspect
        {{720, 576}, 16, 0, {720, 576}},
        {{720, 576}, -16, 15, {720, 576}},
        {{1, 576}, 1, 3, {1, 576}},        // never narrower than a pixel
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplaySize(c.coded, c.num, c.den), c.expected) << c.coded.width() << "x" << c.coded.height()
                                                                   << " " << c.num << ":" << c.den;
}

TEST(ImageEncoder, ScalingMovesTheBarWhereTheAspectPutsIt)
{
    struct Case {
        QSize coded, display;
        int inBar, outsideBar; // x in display pixels
    };
    const Case cases[] = {
        {{720, 576}, {768, 576}, 416, 380},  // bar at 384..447
        {{720, 576}, {1024, 576}, 555, 505}, // bar at 512..597
        {{720, 480}, {853, 480}, 460, 415},  // bar at 427..496
        {{720, 480}, {640, 480}, 345, 315},  // narrower: bar at 320..373
    };
    for (const Case& c : cases) {
        const QImage out = ScaleToDisplay(makeFrame(c.coded), c.display);
        ASSERT_EQ(out.size(), c.display);
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
        EXPECT_EQ(distance(out.pixel(c.inBar, 100), qRgb(0, 0, 0)), 0) << c.display.width();
        EXPECT_GT(distance(out.pixel(c.outsideBar, 100), qRgb(0, 0, 0)), 100) << c.display.width();
    }
    // Another height is scaled too (not a DVD frame, but never refused).
    EXPECT_EQ(ScaleToDisplay(makeFrame(), QSize(384, 288)).size(), QSize(384, 288));
}

TEST(ImageEncoder, EveryPngFilterWritesTheScaledPixelsExactly)
{
    const QImage frame = makeFrame();
    const QImage expected = ScaleToDisplay(frame, QSize(768, 576));
    for (PngFilter filter : {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
        for (int level : {1, 6}) {
            const QByteArray png = EncodePng(frame, QSize(768, 576), {}, PngOptions{filter, level});
            QImage img;
            ASSERT_TRUE(img.loadFromData(png, "PNG")) << int(filter) << " " << level;
            ASSERT_EQ(img.size(), QSize(768, 576));
            EXPECT_FALSE(img.hasAlphaChannel());
            EXPECT_EQ(img.convertToFormat(QImage::Format_RGB32), expected) << int(filter) << " " << level;
        }
    }
}

TEST(ImageEncoder, JpegKeepsTheContentAtTheDisplaySize)
{
    const QImage frame = makeFrame();
    const QImage expected = ScaleToDisplay(frame, QSize(768, 576));
    QImage img;
    ASSERT_TRUE(img.loadFromData(EncodeJpeg(frame, QSize(768, 576)), "JPG"));
    ASSERT_EQ(img.size(), QSize(768, 576));
    const QPoint places[] = {{150, 120}, {600, 120}, {150, 400}, {600, 400}, {416, 200}, {370, 120}, {462, 120}};
    for (const QPoint& p : places)
        EXPECT_LE(distance(img.pixel(p), expected.pixel(p)), 12) << p.x() << "," << p.y();
}

TEST(ImageEncoder, AFrameAtItsDisplaySizeIsWrittenAsItIs)
{
    // The frame-exact reader may hand over square pixels already.
    const QImage frame = makeFrame(QSize(768, 576));
    QImage img;
    ASSERT_TRUE(img.loadFromData(EncodePng(frame, QSize(768, 576))));
    EXPECT_EQ(img.convertToFormat(QImage::Format_RGB32), frame);
    ASSERT_TRUE(img.loadFromData(EncodePng(frame, QSize())));
    EXPECT_EQ(img.convertToFormat(QImage::Format_RGB32), frame) << "no display size keeps the image's own";
    EXPECT_TRUE(EncodePng(QImage(), QSize(768, 576)).isEmpty());
    EXPECT_TRUE(EncodeJpeg(QImage(), QSize(768, 576)).isEmpty());
}

TEST(ImageEncoder, AFlatPictureIsToldApartFromOneWithGrain)
{
    // Which compressor level a PNG gets depends on this; the pixels never do.
    const struct {
        const char* name;
        double nonZeroShare;
        bool flat;
    } cases[] = {{"all zero", 0.0, true}, {"4 % changes", 0.04, true}, {"6 % changes", 0.06, false},
                 {"grain", 0.8, false}};
    for (const auto& c : cases) {
        std::vector<uchar> filtered(1'000'000, 0);
        const size_t every = c.nonZeroShare > 0 ? size_t(1 / c.nonZeroShare) : 0;
        for (size_t i = 0; every && i < filtered.size(); i += every)
            filtered[i] = 7;
        EXPECT_EQ(LooksFlat(filtered.data(), filtered.size()), c.flat) << c.name;
    }
    EXPECT_FALSE(LooksFlat(nullptr, 0));

    // A flat picture at the faster level still comes back pixel for pixel.
    QImage flat(720, 576, QImage::Format_RGB32);
    flat.fill(QColor(128, 128, 128));
    QPainter p(&flat);
    p.fillRect(40, 160, 320, 64, Qt::white);
    p.end();
    QImage img;
    ASSERT_TRUE(img.loadFromData(EncodePng(flat, QSize(768, 576)), "PNG"));
    EXPECT_EQ(img.convertToFormat(QImage::Format_RGB32), ScaleToDisplay(flat, QSize(768, 576)));
}
