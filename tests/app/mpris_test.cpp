// The MPRIS player on a private session bus, driven as a media applet would
// drive it, with the real libVLC player playing the PAL test disc: the
// properties, play and pause, seeking, chapters, and the signals that tell
// the applet what changed.
#include "framecode.h"
#include "mprisclient.h"
#include "privatebus.h"
#include "waitfor.h"
#include "windowprogram.h"

#include "app/desktopintegration.h"
#include "app/mpris.h"

#include <QDBusError>
#include <QDBusObjectPath>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QUrl>
#include "disc/timecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using namespace framelift;
using namespace framelift::test;

namespace {

constexpr qlonglong kSecond = 1'000'000; // MPRIS counts microseconds

// The window playing nothing yet, its MPRIS player on a private bus, and an
// applet on that bus.
struct Rig {
    WindowProgram program;
    PrivateBus bus;
    int raised = 0;
    std::unique_ptr<DesktopIntegration> desktop;
    std::unique_ptr<MprisClient> applet;

    Rig()
    {
        if (!bus.ok())
            return;
        desktop = std::make_unique<DesktopIntegration>(*program.form, bus.connect("program"),
                                                       [this] { ++raised; });
        applet = std::make_unique<MprisClient>(bus.connect("applet"), QString::fromLatin1(Mpris::kService));
    }

    // The frame on screen, by the number it carries; -1 without one.
    int frameOnScreen() const
    {
        const auto frame = program.player->currentFrame();
        return frame ? DecodeFrameNumber(*frame) : -1;
    }

    bool waitForPosition(qlonglong from, qlonglong to, int ms = 5000)
    {
        return WaitFor([&] {
            const qlonglong p = applet->position();
            return p >= from && p <= to;
        }, ms);
    }
};

} // namespace

TEST(Mpris, ThePlayerItsPropertiesAndTheTransportOnARealDisc)
{
    Rig rig;
    ASSERT_TRUE(rig.bus.ok()) << rig.bus.problem().toStdString();
    ASSERT_TRUE(rig.desktop->MprisRegistered());
    MprisClient& applet = *rig.applet;

    const struct {
        const char* property;
        QVariant value;
    } root[] = {
        {"Identity", QStringLiteral("Framelift")},
        {"DesktopEntry", QStringLiteral("example.framelift.Framelift")},
        {"CanQuit", true},
        {"CanRaise", true},
        {"HasTrackList", false},
    };
    for (const auto& r : root)
        EXPECT_EQ(applet.get(r.property, MprisClient::kRoot), r.value) << r.property;
    EXPECT_TRUE(applet.get("SupportedUriSchemes", MprisClient::kRoot).toStringList().contains("file"));
    EXPECT_TRUE(applet.get("SupportedMimeTypes", MprisClient::kRoot).toStringList().contains("application/x-iso9660-image"));

    // Nothing loaded: stopped, no track, nothing to play or seek.
    EXPECT_EQ(applet.status(), "Stopped");
    EXPECT_EQ(applet.trackId(), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
    EXPECT_EQ(applet.get("CanPlay"), false);
    EXPECT_EQ(applet.get("CanSeek"), false);
    EXPECT_EQ(applet.get("CanControl"), true);
    EXPECT_EQ(applet.call("PlayPause").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(applet.status(), "Stopped") << "Play with no disc does nothing, as the button does";

    ASSERT_TRUE(rig.program.openDrive());
    EXPECT_EQ(applet.status(), "Playing");
    QVariantMap meta = applet.metadata();
    EXPECT_EQ(meta.value("xesam:title"), "MOVIE, title 1");
    EXPECT_NEAR(meta.value("mpris:length").toLongLong(), 20 * kSecond, kSecond / 2);
    const QString track = meta.value("mpris:trackid").toString();
    EXPECT_TRUE(track.startsWith("/example/framelift/")) << track.toStdString();
    EXPECT_EQ(applet.get("CanPause"), true);
    EXPECT_EQ(applet.get("CanSeek"), true);

    // PlayPause pauses: the applet is told, and once the paused picture is
    // known as its exact frame the position is that frame's and stands still.
    applet.changes.clear();
    applet.call("PlayPause");
    EXPECT_EQ(applet.status(), "Paused");
    EXPECT_FALSE(rig.program.player->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return !applet.changes.isEmpty(); }, 2000));
    EXPECT_EQ(applet.changes.first().value("PlaybackStatus"), "Paused");
    ASSERT_TRUE(WaitFor([&] { return rig.program.player->ExactFrame().exact; }, 3000));
    const FrameInfo exact = rig.program.player->ExactFrame();
    const qlonglong paused = applet.position();
    EXPECT_NEAR(paused, MsOfFrame(exact.frame, kPalRate) * 1000, kSecond / 10) << "frame " << exact.frame;
    Pump(400);
    EXPECT_NEAR(applet.position(), paused, kSecond / 10);
    applet.call("PlayPause");
    EXPECT_EQ(applet.status(), "Playing");

    // SetPosition lands where it says: the position and the picture's own number.
    applet.seeks.clear();
    applet.call("SetPosition", {QVariant::fromValue(QDBusObjectPath(track)), 10 * kSecond});
    ASSERT_TRUE(rig.waitForPosition(10 * kSecond, 12 * kSecond)) << applet.position();
    ASSERT_TRUE(WaitFor([&] { const int f = rig.frameOnScreen(); return f >= 250 && f <= 300; }, 3000))
        << "frame " << rig.frameOnScreen();
    ASSERT_TRUE(WaitFor([&] { return !applet.seeks.isEmpty(); }, 2000));
    EXPECT_EQ(applet.seeks.first(), 10 * kSecond);

    // Seek moves by the offset (within a second and a half: playing on could
    // not get there); before the start is the start.
    const qlonglong before = applet.position();
    applet.call("Seek", {qlonglong(4 * kSecond)});
    ASSERT_TRUE(rig.waitForPosition(before + 7 * kSecond / 2, before + 11 * kSecond / 2, 1500))
        << before << " -> " << applet.position();
    ASSERT_TRUE(WaitFor([&] { const int f = rig.frameOnScreen(); return f >= (before + 3 * kSecond) / 40000; }, 3000))
        << "frame " << rig.frameOnScreen();
    applet.call("Seek", {qlonglong(-100 * kSecond)});
    ASSERT_TRUE(rig.waitForPosition(0, 2 * kSecond)) << applet.position();
    ASSERT_TRUE(WaitFor([&] { const int f = rig.frameOnScreen(); return f >= 0 && f < 50; }, 3000))
        << "frame " << rig.frameOnScreen();

    // A position for a track that is no longer current is ignored, as is one past the end.
    const struct {
        const char* what;
        QString track;
        qlonglong position;
    } ignored[] = {
        {"another track", "/example/framelift/disc99/title1", 15 * kSecond},
        {"past the end", track, 25 * kSecond},
        {"before the start", track, -kSecond},
    };
    for (const auto& i : ignored) {
        const qlonglong at = applet.position();
        applet.call("SetPosition", {QVariant::fromValue(QDBusObjectPath(i.track)), i.position});
        Pump(300);
        EXPECT_LT(applet.position(), at + 2 * kSecond) << i.what;
    }

    // Stop is the window's Stop: the disc is emptied out of the player.
    applet.call("Stop");
    EXPECT_EQ(applet.status(), "Stopped");
    EXPECT_EQ(applet.trackId(), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
    EXPECT_EQ(applet.get("CanPlay"), false);
    EXPECT_TRUE(rig.program.form->timeElapsed->text().isEmpty());
}

TEST(Mpris, NextAndPreviousStepThroughTheChapters)
{
    Rig rig;
    ASSERT_TRUE(rig.bus.ok()) << rig.bus.problem().toStdString();
    MprisClient& applet = *rig.applet;
    EXPECT_EQ(applet.get("CanGoNext"), false);
    ASSERT_TRUE(rig.program.openDrive());
    EXPECT_EQ(applet.get("CanGoNext"), true);
    EXPECT_EQ(applet.get("CanGoPrevious"), true);

    // The disc's chapters start at 0, 5, 10 and 15 s (frames 0, 125, 250, 375).
    // A step lands within two seconds, sooner than playing on would get there.
    constexpr int kStepMs = 2000;
    applet.call("Next");
    ASSERT_TRUE(rig.waitForPosition(5 * kSecond, 7 * kSecond, kStepMs)) << applet.position();
    ASSERT_TRUE(WaitFor([&] { const int f = rig.frameOnScreen(); return f >= 125 && f < 175; }, 3000))
        << "frame " << rig.frameOnScreen();
    applet.call("Next");
    ASSERT_TRUE(rig.waitForPosition(10 * kSecond, 12 * kSecond, kStepMs)) << applet.position();
    applet.call("Previous");
    ASSERT_TRUE(rig.waitForPosition(5 * kSecond, 7 * kSecond, kStepMs)) << applet.position();
    // Seeking past the end of the title goes on to the next chapter, however
    // far past: the largest offset does not wrap around to the start.
    applet.call("Seek", {qlonglong(30 * kSecond)});
    ASSERT_TRUE(rig.waitForPosition(10 * kSecond, 12 * kSecond, kStepMs)) << applet.position();
    applet.call("Seek", {std::numeric_limits<qlonglong>::max()});
    ASSERT_TRUE(rig.waitForPosition(15 * kSecond, 17 * kSecond, kStepMs)) << applet.position();
    applet.call("Seek", {std::numeric_limits<qlonglong>::min()});
    ASSERT_TRUE(rig.waitForPosition(0, 2 * kSecond, kStepMs)) << applet.position();

    applet.call("Stop");
    EXPECT_EQ(applet.get("CanGoNext"), false);
    applet.call("Next");
    Pump(200);
    EXPECT_EQ(applet.status(), "Stopped");
}

TEST(Mpris, TheAppletIsToldOfChangesNotOfEveryTick)
{
    Rig rig;
    ASSERT_TRUE(rig.bus.ok()) << rig.bus.problem().toStdString();
    MprisClient& applet = *rig.applet;
    ASSERT_TRUE(rig.program.openDrive());
    Pump(300);

    // A second of steady playing is a hundred ticks and no news.
    applet.changes.clear();
    applet.seeks.clear();
    Pump(1000);
    EXPECT_EQ(applet.changes.size(), 0) << "first change: "
        << (applet.changes.isEmpty() ? "" : applet.changes.first().keys().join(',').toStdString());
    EXPECT_EQ(applet.seeks.size(), 0);

    // A click on the window's progress bar is a jump the applet could not reckon.
    rig.program.clickBar(0.5);
    ASSERT_TRUE(WaitFor([&] { return !applet.seeks.isEmpty(); }, 2000));
    EXPECT_NEAR(applet.seeks.first(), 10 * kSecond, kSecond);
    Pump(300);
    EXPECT_EQ(applet.seeks.size(), 1);

    // The window's own Pause button: one change, with the new status.
    rig.program.click(rig.program.form->pauseButton);
    ASSERT_TRUE(WaitFor([&] { return !applet.changes.isEmpty(); }, 1000));
    Pump(200);
    ASSERT_EQ(applet.changes.size(), 1);
    EXPECT_EQ(applet.changes.first().value("PlaybackStatus"), "Paused");

    // The volume both ways: the slider tells the applet, the applet moves the slider.
    applet.changes.clear();
    rig.program.form->volumeSlider->setValue(30);
    ASSERT_TRUE(WaitFor([&] { return !applet.changes.isEmpty(); }, 1000));
    EXPECT_DOUBLE_EQ(applet.changes.last().value("Volume").toDouble(), 0.3);
    EXPECT_TRUE(applet.set("Volume", 0.8));
    EXPECT_EQ(rig.program.form->volumeSlider->value(), 80);
    EXPECT_EQ(rig.program.player->SoundVolume(), 80);
    EXPECT_DOUBLE_EQ(applet.get("Volume").toDouble(), 0.8);

    // The end of the title: stopped, and the track is gone.
    applet.changes.clear();
    rig.program.click(rig.program.form->playButton);
    rig.program.clickBar(0.97);
    ASSERT_TRUE(WaitFor([&] { return applet.status() == "Stopped"; }, 10000));
    Pump(100);
    QVariantMap stopped;
    for (const QVariantMap& change : applet.changes)
        if (change.value("PlaybackStatus") == "Stopped")
            stopped = change;
    ASSERT_FALSE(stopped.isEmpty()) << "the applet was told";
    EXPECT_EQ(stopped.value("Metadata").toMap().value("mpris:trackid"), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
    EXPECT_EQ(stopped.value("CanSeek"), false);
}

TEST(Mpris, OpenUriRaiseAndASecondCopysName)
{
    Rig rig;
    ASSERT_TRUE(rig.bus.ok()) << rig.bus.problem().toStdString();
    MprisClient& applet = *rig.applet;

    const QString iso = QStringLiteral(FRAMELIFT_FIXTURE_DIR "/wide.iso");
    EXPECT_EQ(applet.call("OpenUri", {QUrl::fromLocalFile(iso).toString()}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(WaitFor([&] { return applet.status() == "Playing"; }, 15000));
    EXPECT_EQ(applet.metadata().value("xesam:title"), "WIDE, title 1");
    EXPECT_EQ(rig.program.form->transport().state().disc().path, iso);

    const QDBusMessage refused = applet.call("OpenUri", {QStringLiteral("https://example.com/disc.iso")});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), QDBusError::errorString(QDBusError::NotSupported));

    // A path that holds no disc: an error with the reason, the window says it
    // once, and the disc plays on.
    const QString fifo = rig.program.folder.file("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        QString why;
    } notDiscs[] = {
        {"/etc/passwd", "/etc/passwd is not a disc image"},
        {fifo, fifo + " is neither a drive, an image nor a folder"},
    };
    for (const auto& n : notDiscs) {
        SCOPED_TRACE(n.path.toStdString());
        rig.program.recorder.messages.clear();
        const QDBusMessage answer = applet.call("OpenUri", {QUrl::fromLocalFile(n.path).toString()});
        EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(answer.errorName(), QDBusError::errorString(QDBusError::InvalidArgs));
        EXPECT_EQ(answer.errorMessage(), n.why);
        Pump(500);
        ASSERT_EQ(rig.program.recorder.messages.size(), 1);
        EXPECT_EQ(rig.program.recorder.messages.first().text, "The disc cannot be opened: " + n.why + ".");
        EXPECT_EQ(applet.status(), "Playing");
        EXPECT_EQ(rig.program.form->transport().state().disc().path, iso);
        EXPECT_EQ(applet.metadata().value("xesam:title"), "WIDE, title 1");
    }

    applet.call("Raise", {}, MprisClient::kRoot);
    EXPECT_EQ(rig.raised, 1);

    // Another program folder's copy on the same bus takes a name of its own.
    Mpris second(rig.program.form->player(), rig.program.form->transport(), rig.program.form->lang(), {});
    ASSERT_TRUE(second.Register(rig.bus.connect("second")));
    EXPECT_EQ(second.ServiceName(),
              QStringLiteral("org.mpris.MediaPlayer2.framelift.instance%1").arg(QCoreApplication::applicationPid()));
    MprisClient other(rig.bus.connect("applet2"), second.ServiceName());
    EXPECT_EQ(other.get("Identity", MprisClient::kRoot), "Framelift");
}
