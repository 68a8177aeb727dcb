// The seek preview over the progress bar, in the whole window with the real
// player playing the PAL test disc (500 frames, each carrying its number):
// the picture shown is the frame of the point hovered, playback goes on
// untouched, and leaving, stopping, another disc or the window's end leave
// no preview behind.
#include "damagedisc.h"
#include "framecode.h"
#include "waitfor.h"
#include "windowprogram.h"

#include "app/previewreader.h"
#include "app/seekpreview.h"
#include "disc/timecode.h"

#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace framelift;
using namespace framelift::test;

namespace {

constexpr qint64 kMovieFrames = 500;

void HoverBar(QProgressBar* bar, int x)
{
    const QPointF at(x, bar->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
}

void LeaveBar(QProgressBar* bar)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
}

// The preview stands for the point at x of the bar.
bool ShowsPoint(SeekPreview* preview, QProgressBar* bar, int x)
{
    return preview->isVisible() && preview->picture().fraction == double(x) / bar->width();
}

} // namespace

TEST(SeekPreview, TheFrameShownIsTheFrameOfThePointHoveredAndPlaybackGoesOn)
{
    WindowProgram w;
    ASSERT_TRUE(w.openDrive());
    SeekPreview* preview = w.form->seekPreview;
    QProgressBar* bar = w.form->movieProgress;
    ASSERT_NE(preview, nullptr);
    const int width = bar->width();
    ASSERT_GT(width, 100);

    const struct {
        double at;
        bool paused;
    } cases[] = {{0.1, false}, {0.5, false}, {0.93, false}, {0.0, true}, {0.71, true}, {0.999, true}};
    for (const auto& c : cases) {
        const int x = std::min(width - 1, int(c.at * width));
        SCOPED_TRACE(::testing::Message() << "x " << x << " of " << width << (c.paused ? ", paused" : ", playing"));
        if (c.paused && w.player->IsPlaying()) {
            w.form->transport().Pause();
            ASSERT_TRUE(WaitFor([&] { return !w.player->IsPlaying(); }));
        }
        const float before = w.player->PlayPosition();
        HoverBar(bar, x);
        ASSERT_TRUE(WaitFor([&] { return ShowsPoint(preview, bar, x); }));
        const PreviewPicture& shown = preview->picture();
        ASSERT_TRUE(shown.ok());
        EXPECT_EQ(shown.image.width(), PreviewReader::kWidth);
        EXPECT_EQ(shown.image.height(), 120); // 768x576 in square pixels
        // The pixel covers fractions x/width to (x+1)/width of the title.
        const qint64 first = qint64(std::floor(double(x) / width * kMovieFrames));
        const qint64 last = std::min(kMovieFrames - 1, qint64(std::floor(double(x + 1) / width * kMovieFrames)));
        const int number = DecodeFrameNumber(shown.image);
        EXPECT_GE(number, first);
        EXPECT_LE(number, last);
        EXPECT_EQ(shown.frame, number);
        EXPECT_EQ(shown.timecode, FormatTimecode(number, kPalRate));
        // Playback was not touched: playing on, or paused where it stood.
        EXPECT_EQ(w.player->IsPlaying(), !c.paused);
        if (c.paused) {
            EXPECT_FLOAT_EQ(w.player->PlayPosition(), before);
        } else {
            EXPECT_TRUE(WaitFor([&] { return w.player->PlayPosition() > before; }));
        }
        // Above the bar, not over it.
        EXPECT_LE(preview->geometry().bottom(), bar->geometry().top());
    }

    // A quick sweep: only the point where the pointer stops counts.
    for (int x = 0; x < width; x += 9)
        HoverBar(bar, x);
    const int stop = width / 3 + 1;
    HoverBar(bar, stop);
    ASSERT_TRUE(WaitFor([&] { return ShowsPoint(preview, bar, stop); }));
    EXPECT_EQ(DecodeFrameNumber(preview->picture().image), preview->picture().frame);
    Pump(200 * kWaitScale);
    EXPECT_TRUE(ShowsPoint(preview, bar, stop)) << "an older point came after the last";

    LeaveBar(bar);
    EXPECT_FALSE(preview->isVisible());
    // A picture still on its way after leaving does not bring it back.
    HoverBar(bar, width / 3);
    LeaveBar(bar);
    Pump(300 * kWaitScale);
    EXPECT_FALSE(preview->isVisible());
}

TEST(SeekPreview, StoppingOrAnotherDiscWhileAPictureIsReadLeavesNoPreview)
{
    WindowProgram w;
    ASSERT_TRUE(w.openDrive());
    SeekPreview* preview = w.form->seekPreview;
    QProgressBar* bar = w.form->movieProgress;

    // Stopped while the picture is being read.
    HoverBar(bar, bar->width() / 4);
    w.form->transport().Stop();
    Pump(400 * kWaitScale);
    EXPECT_FALSE(preview->isVisible());
    HoverBar(bar, bar->width() / 2);
    Pump(400 * kWaitScale);
    EXPECT_FALSE(preview->isVisible()) << "nothing plays";

    // Another disc opened while the first disc's picture is being read: the
    // new disc's pictures come from the new disc (the wide one is 1024x576).
    ASSERT_TRUE(w.openDrive());
    HoverBar(bar, bar->width() / 2);
    w.form->OpenImage(QStringLiteral(FRAMELIFT_FIXTURE_DIR "/wide.iso"));
    Pump(400 * kWaitScale);
    EXPECT_FALSE(preview->isVisible());
    ASSERT_TRUE(WaitFor([&] { return w.player->ElapsedSeconds() >= 1 && w.player->IsPlaying(); }));
    const int x = bar->width() / 2;
    HoverBar(bar, x);
    ASSERT_TRUE(WaitFor([&] { return ShowsPoint(preview, bar, x); }));
    EXPECT_EQ(preview->picture().image.size(), QSize(PreviewReader::kWidth, 90));
    EXPECT_GE(DecodeFrameNumber(preview->picture().image), 0);

    // Switched off (the preference), hovering shows nothing.
    preview->SetOn(false);
    HoverBar(bar, x / 2);
    Pump(300 * kWaitScale);
    EXPECT_FALSE(preview->isVisible());
}

TEST(SeekPreview, TheWindowGoingWhileAPictureIsReadLeavesNothingBehind)
{
    for (int i = 0; i < 3; ++i) {
        WindowProgram w;
        ASSERT_TRUE(w.openDrive());
        QProgressBar* bar = w.form->movieProgress;
        for (int x = 0; x < bar->width(); x += bar->width() / 7)
            HoverBar(bar, x);
        // The window and its preview go with requests waiting and one being read.
        w.form.reset();
        Pump(100);
    }
}

TEST(PreviewReader, APointTakesTheFrameItsFractionFallsIn)
{
    const struct {
        double fraction;
        qint64 count, frame;
    } cases[] = {
        {0.0, 500, 0}, {0.5, 500, 250}, {0.999, 500, 499}, {1.0, 500, 499}, {1.5, 500, 499},
        {-0.2, 500, 0}, {0.3, 1, 0},    {0.5, 0, -1},       {0.0019, 500, 0}, {0.002, 500, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewReader::FrameAt(c.fraction, c.count), c.frame) << c.fraction << " of " << c.count;
}

TEST(PreviewReader, ADiscThatCannotBeOpenedIsToldAndAGoneTitleToo)
{
    std::mutex m;
    std::vector<PreviewPicture> got;
    PreviewReader reader([&](const PreviewPicture& p) {
        std::lock_guard lock(m);
        got.push_back(p);
    });
    auto count = [&] {
        std::lock_guard lock(m);
        return got.size();
    };
    const quint64 none = reader.SetDisc(QStringLiteral("/nonexistent/disc"));
    reader.Request(1, 0.5);
    ASSERT_TRUE(WaitFor([&] { return count() == 1; }));
    EXPECT_EQ(got[0].disc, none);
    EXPECT_FALSE(got[0].ok());
    EXPECT_NE(got[0].error, DiscError::None);
    EXPECT_EQ(got[0].frame, -1);

    const quint64 movie = reader.SetDisc(QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso"));
    reader.Request(7, 0.5);
    reader.Request(1, 0.5);
    ASSERT_TRUE(WaitFor([&] { return count() >= 2; }));
    // The newest request replaced the one waiting: title 1 at frame 250.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(m);
        return !got.empty() && got.back().title == 1;
    }));
    std::lock_guard lock(m);
    EXPECT_EQ(got.back().disc, movie);
    ASSERT_TRUE(got.back().ok());
    EXPECT_EQ(got.back().frame, 250);
    EXPECT_EQ(DecodeFrameNumber(got.back().image), 250);
    for (const PreviewPicture& p : got) {
        if (p.disc == movie && p.title == 7) {
            EXPECT_EQ(p.error, DiscError::NoSuchTitle);
        }
    }
}

TEST(PreviewReader, AFrameTheDiscCannotGiveIsToldNeverShownAsAnother)
{
    // Noise over ISO sectors 600-999 of the movie disc costs frames between 100 and 420.
    QTemporaryDir scratch;
    const QString damaged = scratch.filePath("damaged.iso");
    ASSERT_TRUE(CopyMovieWithNoise(damaged));
    std::mutex m;
    std::optional<PreviewPicture> last;
    PreviewReader reader([&](const PreviewPicture& p) {
        std::lock_guard lock(m);
        last = p;
    });
    reader.SetDisc(damaged);
    int told = 0, shown = 0;
    for (qint64 frame = 100; frame <= 420; frame += 4) {
        const quint64 id = reader.Request(1, (double(frame) + 0.5) / kMovieFrames);
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard lock(m);
            return last && last->request == id;
        }));
        std::lock_guard lock(m);
        EXPECT_EQ(last->frame, frame);
        if (last->ok()) {
            ++shown;
            EXPECT_EQ(DecodeFrameNumber(last->image), frame);
        } else {
            ++told;
            EXPECT_NE(last->error, DiscError::None) << frame;
            EXPECT_EQ(last->timecode, FormatTimecode(frame, kPalRate));
        }
    }
    EXPECT_GT(told, 0) << "the damage costs frames";
    EXPECT_GT(shown, 0) << "and the frames around it show";
}
