// Exact frames with the real player on the test discs.
#include "framecode.h"
#include "tempfolder.h"
#include "waitfor.h"
#include "disc/timecode.h"
#include "playback/vlcplayer.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::DecodeFrameNumber;
using framelift::test::Pump;
using framelift::test::WaitFor;

namespace {

QString Fixture(const QString& name)
{
    return QStringLiteral(FRAMELIFT_FIXTURE_DIR "/") + name;
}

int Code(const std::shared_ptr<const QImage>& image)
{
    return image ? DecodeFrameNumber(*image) : -1;
}

class NavigationTest : public ::testing::Test {
protected:
    NavigationTest() : player({QStringLiteral("--aout=adummy")}) {}
    void Play(const QString& path)
    {
        player.AddMediaItem(QStringLiteral("dvd://") + path, {}, 2, 0);
        player.StartPlayback();
        ASSERT_TRUE(WaitFor([&] { return player.IsPlaying() && Code(player.currentFrame()) >= 0; }));
    }
    VlcPlayer player;
};

TEST_F(NavigationTest, Explore)
{
    Play(Fixture("movie.iso"));
    for (int i = 0; i < 5; ++i) {
        Pump(700 + 130 * i);
        const int before = Code(player.currentFrame());
        QElapsedTimer clock;
        clock.start();
        player.PausePlayback();
        const DecodedFrame f = player.CurrentFrame();
        const qint64 ms = clock.elapsed();
        const int libvlc = Code(player.currentFrame());
        std::printf("pause %d: before %d libvlc %d exact %lld (%d) code %d matched %d dist %.2f in %lld ms; history %d (%d numbered, %lld MB)\n", i, before, libvlc,
                    (long long)f.info.frame, f.info.exact, Code(f.image), player.pausedFrame().lastMatched(),
                    player.pausedFrame().lastDistance(), (long long)ms, player.history().size(), player.history().numbered(),
                    (long long)(player.history().bytes() >> 20));
        Pump(600);
        std::printf("   after 600 ms: history %d (%d numbered)\n", player.history().size(), player.history().numbered());
        for (int s = 0; s < 3; ++s) {
            clock.restart();
            player.StepFrame(-1);
            WaitFor([&] { return player.pausedFrame().state() == PausedFrame::State::Shown && player.ExactFrame().frame == f.info.frame - s - 1; }, 3000);
            std::printf("   back: %lld code %d in %lld ms\n", (long long)player.ExactFrame().frame, Code(player.pausedFrame().frame().image), (long long)clock.elapsed());
        }
        const qint64 resumeFrom = player.ExactFrame().frame;
        auto* stage = static_cast<StageWidget*>(player.stageWidget());
        clock.restart();
        player.StartPlayback();
        WaitFor([&] { return player.pausedFrame().state() == PausedFrame::State::Off; }, 5000);
        std::printf("   resumed from %lld: at %lld after %lld ms, stage shows %d\n", (long long)resumeFrom,
                    (long long)player.resumedAt(), (long long)clock.elapsed(), Code(stage->frame()));
        Pump(300);
        const DecodedFrame e = player.CurrentFrame();
        std::printf("    est %lld code %d\n", (long long)e.info.frame, Code(e.image));
    }
}

} // namespace
