// JPEG straight from the decoder's planes against the RGB path it stands in
// for: the same frames (each test disc's frames carry their number) at each
// display size, as close to the source picture as the RGB path comes, the
// same metadata; pictures of another layout go through RGB; the reader hands
// out planes only where no subtitle is burnt in, and the writer saves them.
#include "capture/imageencoder.h"
#include "capture/imagemetadata.h"
#include "capture/imagewriter.h"
#include "capture/planarjpeg.h"
#include "disc/framereader.h"
#include "framecode.h"
#include "psnr.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace framelift;
using framelift::test::DecodeFrameNumber;
using framelift::test::Psnr;
using framelift::test::TempFolder;

namespace {

// The folder of fixture discs, given by the build.
const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// Frame n of title 1 (or another) with its RGB image and its decoder's picture.
std::optional<DecodedFrame> ReadFrame(const QString& disc, qint64 n, int title = 1, ReaderOptions options = {})
{
    FrameReader reader;
    // keepSource makes each frame carry the decoder's picture beside its RGB image, which the
    // plane path needs.
    options.keepSource = true;
    reader.SetOptions(options);
    // The steps stop at the first one that fails. ADD_FAILURE does not end the test, so callers
    // ASSERT on the empty result.
    if (!reader.Open(kFixtures + u'/' + disc) || !reader.SelectTitle(title) || !reader.Seek(n)) {
        ADD_FAILURE() << disc.toStdString() << ": " << reader.ErrorDetail().toStdString();
        return std::nullopt;
    }
    std::optional<DecodedFrame> f = reader.Read();
    // A read that lands on another frame, or that has no decoder picture, counts as a failure.
    if (!f || f->info.frame != n || !f->source) {
        ADD_FAILURE() << disc.toStdString() << " frame " << n << " not read: " << reader.ErrorDetail().toStdString();
        return std::nullopt;
    }
    return f;
}

QImage Decoded(const QByteArray& jpeg)
{
    QImage image;
    // The data is read as JPEG and converted to RGB32, so both paths are compared in one format. A
    // failed load gives a null image, which then fails the size check.
    image.loadFromData(jpeg, "JPG");
    return image.convertToFormat(QImage::Format_RGB32);
}

ImageMetadata MetadataOf(const DecodedFrame& f)
{
    // Both paths get the same metadata, built with an empty rectangle, so their read-back entries
    // can be compared directly.
    return BuildMetadata(f.info, QStringLiteral("MOVIE"), QRect());
}

} // namespace

TEST(PlanarJpeg, SameFramesAsTheRgbPathAtEveryDisplaySize)
{
    struct Case {
        const char* disc;
        qint64 frame;
        QSize display;
    };
    // The display width follows the aspect from the coded height: 576 × 4/3 = 768 for the PAL
    // movie, 576 × 16/9 = 1024 for the wide disc, and 480 × 4/3 = 640 for NTSC.
    const Case cases[] = {
        {"movie.iso", 0, {768, 576}},   {"movie.iso", 137, {768, 576}}, {"movie.iso", 499, {768, 576}},
        {"wide.iso", 250, {1024, 576}}, {"ntsc.iso", 100, {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.disc) + " frame " + std::to_string(c.frame));
        const std::optional<DecodedFrame> f = ReadFrame(QString::fromLatin1(c.disc), c.frame);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->displaySize, c.display);
        ASSERT_TRUE(TakesJpegPlanes(f->source.get(), f->displaySize));
        QByteArray planes;
        ASSERT_TRUE(EncodeJpegPlanesInto(planes, f->source.get(), f->displaySize, MetadataOf(*f)));
        const QImage fromPlanes = Decoded(planes);
        const QByteArray rgb = EncodeJpeg(*f->image, f->displaySize, MetadataOf(*f));
        const QImage fromRgb = Decoded(rgb);
        ASSERT_EQ(fromPlanes.size(), c.display);
        ASSERT_EQ(fromRgb.size(), c.display);
        // The number decoded from the picture proves it is the same frame, not a neighbour.
        EXPECT_EQ(DecodeFrameNumber(fromPlanes), c.frame);
        // The two JPEGs must agree to at least 36 dB.
        EXPECT_GE(Psnr(fromPlanes, fromRgb), 36.0);
        EXPECT_EQ(ReadImageMetadata(planes), ReadImageMetadata(rgb));
        EXPECT_EQ(MetadataValue(ReadImageMetadata(planes), QStringLiteral("Framelift Frame")),
                  QString::number(c.frame));
    }
}

TEST(PlanarJpeg, AsCloseToTheSourcePictureAsTheRgbPath)
{
    // Frame 50 of testsrc2 on the still disc and the source frame itself at
    // the square-pixel size (tests/fixtures/make-still-discs).
    const QImage reference(kFixtures + QStringLiteral("/testsrc2-50.png"));
    ASSERT_FALSE(reference.isNull());
    // Title 5 of the still disc, read at frame 50.
    const std::optional<DecodedFrame> f = ReadFrame(QStringLiteral("stills.iso"), 50, 5);
    ASSERT_TRUE(f);
    QByteArray planes;
    ASSERT_TRUE(EncodeJpegPlanesInto(planes, f->source.get(), f->displaySize));
    const QImage fromPlanes = Decoded(planes);
    const QImage fromRgb = Decoded(EncodeJpeg(*f->image, f->displaySize));
    ASSERT_EQ(fromPlanes.size(), reference.size());
    const double viaPlanes = Psnr(fromPlanes, reference), viaRgb = Psnr(fromRgb, reference);
    // The plane path may fall at most 0.5 dB below the RGB path when compared against the source,
    // and must reach 30 dB on its own.
    EXPECT_GE(viaPlanes, viaRgb - 0.5) << "planes " << viaPlanes << " dB, RGB " << viaRgb << " dB";
    EXPECT_GE(viaPlanes, 30.0);
}

TEST(PlanarJpeg, OtherLayoutsAreNotTaken)
{
    const std::optional<DecodedFrame> f = ReadFrame(QStringLiteral("movie.iso"), 10);
    ASSERT_TRUE(f);
    const AVFrame* picture = f->source.get();
    // An empty size means no scaling and is taken, as is the coded 720x576. A different height or
    // a null picture is refused.
    EXPECT_TRUE(TakesJpegPlanes(picture, QSize()));
    EXPECT_TRUE(TakesJpegPlanes(picture, QSize(720, 576)));
    EXPECT_FALSE(TakesJpegPlanes(picture, QSize(768, 288))) << "another height";
    EXPECT_FALSE(TakesJpegPlanes(nullptr, QSize(768, 576)));
    // The clone shares the picture's buffers, but its format field is its own, so changing it to
    // 4:2:2 leaves the original picture untouched.
    AVFrame* other = av_frame_clone(picture);
    ASSERT_NE(other, nullptr);
    other->format = AV_PIX_FMT_YUV422P;
    EXPECT_FALSE(TakesJpegPlanes(other, QSize(768, 576)));
    QByteArray out("left over");
    EXPECT_FALSE(EncodeJpegPlanesInto(out, other, QSize(768, 576)));
    // A refused encode empties the output instead of leaving the old bytes in it.
    EXPECT_TRUE(out.isEmpty());
    av_frame_free(&other);
    // Without a scale the coded size is kept.
    ASSERT_TRUE(EncodeJpegPlanesInto(out, picture, QSize()));
    const QImage coded = Decoded(out);
    EXPECT_EQ(coded.size(), QSize(720, 576));
    EXPECT_EQ(DecodeFrameNumber(coded), 10);
}

TEST(PlanarJpeg, TheReaderHandsOutPlanesOnlyWhereNothingIsBurntIn)
{
    ReaderOptions options;
    // planesOnly hands out only the decoder's picture, with no RGB image, when nothing has to be
    // burnt in.
    options.planesOnly = true;
    FrameReader plain;
    plain.SetOptions(options);
    ASSERT_TRUE(plain.Open(kFixtures + QStringLiteral("/movie.iso")) && plain.SelectTitle(1) && plain.Seek(42));
    const std::optional<DecodedFrame> f = plain.Read();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->info.frame, 42);
    EXPECT_FALSE(f->image);
    ASSERT_TRUE(f->source);
    EXPECT_EQ(f->displaySize, QSize(768, 576));

    // The same options, still planesOnly, but with a subtitle stream chosen. The frame then needs
    // an RGB image with the subtitle drawn into it.
    options.subtitleStream = 0;
    FrameReader subtitled;
    subtitled.SetOptions(options);
    ASSERT_TRUE(subtitled.Open(kFixtures + QStringLiteral("/subs.iso")) && subtitled.SelectTitle(1));
    const std::optional<DecodedFrame> s = subtitled.Read();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->image) << "a subtitle is burnt into the RGB image";
    EXPECT_EQ(DecodeFrameNumber(*s->image), 0);
}

TEST(PlanarJpeg, TheWriterSavesADecodersPictureInEitherFormat)
{
    const std::optional<DecodedFrame> f = ReadFrame(QStringLiteral("movie.iso"), 321);
    ASSERT_TRUE(f);
    TempFolder dir;
    ImageWriter writer(8, 2, nullptr, ImageWriter::Priority::Normal);
    for (const ImageFormat format : {ImageFormat::Jpeg, ImageFormat::Png}) {
        // The job has no RGB image, only the decoder's picture, so the writer must encode from the
        // planes for both JPEG and PNG.
        ImageJob job{{dir.path(), "P_", format, "MOVIE", f->info}, nullptr, f->displaySize};
        job.source = f->source;
        ASSERT_TRUE(writer.submitWaiting(std::move(job)));
    }
    ASSERT_TRUE(writer.waitForDone(60000));
    ASSERT_EQ(writer.written(), 2u);
    // Numbering is shared across formats in submit order: the JPEG gets 1 and the PNG gets 2.
    for (const char* name : {"P_00001.jpg", "P_00002.png"}) {
        SCOPED_TRACE(name);
        QFile file(dir.path() + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QImage image = QImage::fromData(bytes);
        EXPECT_EQ(image.size(), QSize(768, 576));
        EXPECT_EQ(DecodeFrameNumber(image), 321);
        EXPECT_EQ(MetadataValue(ReadImageMetadata(bytes), QStringLiteral("Framelift Frame")), "321");
    }
    // The PNG of a decoder's picture is the one of its RGB image, pixel for pixel.
    const QImage png(dir.path() + QStringLiteral("/P_00002.png"));
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), ScaleToDisplay(*f->image, f->displaySize));
}
