// Black bars with the real player: on the letterboxed title of the still
// disc, the paused exact picture on the stage and what a capture saves lose
// the bars while cropping, keep one size over the title, and come back
// whole when cropping stops.
#include "framecode.h"
#include "tempfolder.h"
#include "waitfor.h"

#include "capture/imagemetadata.h"
#include "playback/vlcplayer.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::DecodeFrameNumber;
using framelift::test::TempFolder;
using framelift::test::WaitFor;

namespace {

const QSize kWhole(720, 576), kPicture(720, 432);

// The number a cropped letterbox picture carries: the code sits where it
// sits on the other discs once the picture is put at the top of a frame.
int CodeOfPicture(const QImage& picture)
{
    QImage frame(kWhole, QImage::Format_RGB32);
    frame.fill(QColor(128, 128, 128));
    QPainter(&frame).drawImage(0, 0, picture.scaled(QSize(720, picture.height())));
    return DecodeFrameNumber(frame);
}

int MeanOfRow(const QImage& image, int y)
{
    long sum = 0;
    for (int x = 0; x < image.width(); ++x)
        sum += qGray(image.pixel(x, y));
    return int(sum / image.width());
}

class CropTest : public ::testing::Test {
protected:
    CropTest() : player({QStringLiteral("--aout=adummy")}) {}

    void SetUp() override
    {
        const QStringList options = {"snapshot-prefix=shot", "snapshot-path=" + shots.path(), "snapshot-format=PNG",
                                     "snapshot-sequential", "no-snapshot-preview"};
        player.AddMediaItem(QStringLiteral("dvd://" FRAMELIFT_FIXTURE_DIR "/stills.iso"), options, 2, 0);
        player.StartPlayback();
        ASSERT_TRUE(WaitFor([&] { return player.IsPlaying() && player.currentFrame(); }));
    }

    StageWidget* stage() { return static_cast<StageWidget*>(player.stageWidget()); }

    // Frame n of the first title is on the stage, at the given size.
    ::testing::AssertionResult Shows(qint64 n, QSize size)
    {
        const bool done = WaitFor([&] {
            return player.pausedFrame().state() == PausedFrame::State::Shown && !player.pausedFrame().Busy()
                   && player.ExactFrame().frame == n && stage()->frame() && stage()->frame()->size() == size;
        }, 20000);
        if (!done)
            return ::testing::AssertionFailure()
                   << "frame " << n << " at " << size.width() << "x" << size.height() << " not on the stage; it shows "
                   << player.ExactFrame().frame << " at " << (stage()->frame() ? stage()->frame()->width() : 0) << "x"
                   << (stage()->frame() ? stage()->frame()->height() : 0);
        return ::testing::AssertionSuccess();
    }

    std::pair<QImage, ImageMetadata> Capture()
    {
        const quint64 before = player.imageWriter().written();
        player.SetPlayerVariable("key-snapshot", 83);
        player.SetPlayerVariable("key-pressed", 83);
        EXPECT_TRUE(player.imageWriter().waitForDone(20000));
        EXPECT_EQ(player.imageWriter().written(), before + 1);
        QFile file(shots.file(QStringLiteral("shot%1.png").arg(before + 1, 5, 10, QLatin1Char('0'))));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        return {QImage::fromData(bytes), ReadImageMetadata(bytes)};
    }

    TempFolder shots;
    VlcPlayer player;
};

TEST_F(CropTest, PausedPictureAndStillsLoseTheBarsWhileCropping)
{
    ASSERT_TRUE(player.GoToFrame(1, 25));
    ASSERT_TRUE(Shows(25, kWhole));
    EXPECT_TRUE(player.CurrentFrame().crop.isNull());

    player.SetCrop(CropMode::Auto);
    EXPECT_EQ(player.Crop(), CropMode::Auto);
    ASSERT_TRUE(Shows(25, kPicture));
    EXPECT_EQ(CodeOfPicture(*stage()->frame()), 25);
    const DecodedFrame f = player.CurrentFrame();
    ASSERT_TRUE(f.image);
    EXPECT_EQ(f.image->size(), kPicture);
    EXPECT_EQ(f.crop, QRect(0, 72, 720, 432));
    EXPECT_EQ(f.displaySize, QSize(768, 432));
    EXPECT_EQ(f.info.frame, 25);

    const auto [image, metadata] = Capture();
    ASSERT_EQ(image.size(), QSize(768, 432));
    EXPECT_GT(MeanOfRow(image, 0), 200) << "the picture's white top line is its first row";
    EXPECT_GT(MeanOfRow(image, 431), 200) << "and its white bottom line the last";
    EXPECT_EQ(CodeOfPicture(image), 25);
    EXPECT_EQ(MetadataValue(metadata, "Framelift Crop"), "720x432+0+72");
    EXPECT_EQ(MetadataValue(metadata, "Framelift Frame"), "25");

    // Another frame of the title: the same size, its own number.
    player.StepFrame(1);
    ASSERT_TRUE(Shows(26, kPicture));
    EXPECT_EQ(CodeOfPicture(*stage()->frame()), 26);
    EXPECT_EQ(Capture().first.size(), QSize(768, 432));

    player.SetCrop(CropMode::Off);
    ASSERT_TRUE(Shows(26, kWhole));
    const auto [whole, wholeMetadata] = Capture();
    EXPECT_EQ(whole.size(), QSize(768, 576));
    EXPECT_TRUE(MetadataValue(wholeMetadata, "Framelift Crop").isNull());
}

} // namespace
