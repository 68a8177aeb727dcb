// How close an exact still comes to the picture the disc was made from: a
// frame of ffmpeg's testsrc2 pattern against the source frame itself
// (scaled to the square-pixel size with Lanczos, accurate rounding and full
// chroma; tests/fixtures/make-still-discs), and the colours of SMPTE bars
// against their ideal levels.
#include "capture/imageencoder.h"
#include "disc/framereader.h"
#include "psnr.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace framelift;
using framelift::test::Psnr;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// The square-pixel still of frame n of a title of the still disc, as the
// image writer saves it.
QImage Still(int title, qint64 n)
{
    FrameReader reader;
    if (!reader.Open(kFixtures + QStringLiteral("/stills.iso")) || !reader.SelectTitle(title) || !reader.Seek(n)) {
        ADD_FAILURE() << reader.ErrorDetail().toStdString();
        return {};
    }
    const std::optional<DecodedFrame> f = reader.Read();
    if (!f || f->info.frame != n) {
        ADD_FAILURE() << "frame " << n << " not read: " << reader.ErrorDetail().toStdString();
        return {};
    }
    return ScaleToDisplay(*f->image, f->displaySize);
}

TEST(StillFidelity, StillMatchesTheSourceFrame)
{
    const QImage reference(kFixtures + QStringLiteral("/testsrc2-50.png"));
    ASSERT_FALSE(reference.isNull());
    const QImage still = Still(5, 50);
    ASSERT_EQ(still.size(), reference.size());
    // ffmpeg's own scaling of the same decoded frame gives about 32 dB; the
    // still's chroma, interpolated to every pixel, brings it near 41.
    EXPECT_GE(Psnr(still, reference), 38.0);
}

TEST(StillFidelity, ColourBarsWithinThreeLevelsOfIdeal)
{
    const QImage still = Still(4, 12);
    ASSERT_FALSE(still.isNull());
    // The seven 75 % bars of the upper part, left to right: grey, yellow,
    // cyan, green, magenta, red, blue (191 for 75 % of 255).
    const QRgb ideal[] = {qRgb(191, 191, 191), qRgb(191, 191, 0), qRgb(0, 191, 191), qRgb(0, 191, 0),
                          qRgb(191, 0, 191),   qRgb(191, 0, 0),   qRgb(0, 0, 191)};
    const int barWidth = still.width() / 7;
    for (int i = 0; i < 7; ++i) {
        const QRgb p = still.pixel(i * barWidth + barWidth / 2, still.height() / 3);
        SCOPED_TRACE("bar " + std::to_string(i));
        EXPECT_NEAR(qRed(p), qRed(ideal[i]), 3);
        EXPECT_NEAR(qGreen(p), qGreen(ideal[i]), 3);
        EXPECT_NEAR(qBlue(p), qBlue(ideal[i]), 3);
    }
}

} // namespace
