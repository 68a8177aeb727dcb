// What a person sees: the window idle and playing, at the design size and
// maximised. The pictures are kept in the build tree (screenshots/) to look at.
#include "framecode.h"
#include "recordingui.h"
#include "tempfolder.h"
#include "fontfit.h"
#include "waitfor.h"

#include "about/aboutform.h"
#include "app/mainform.h"
#include "settings/optionsdialog.h"
#include "settings/timedsnapshotsdialog.h"
#include "playback/vlcplayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace framelift;
using namespace framelift::test;

namespace {

QImage shoot(QWidget& w, const QString& name)
{
    // Flushes pending events first, so that layout and text set just before the call, such as the
    // time label, are painted into the grab.
    QCoreApplication::processEvents();
    // The grab covers the whole widget, so callers must map a control's client-area coordinates
    // into this widget's coordinates before sampling pixels.
    const QImage img = w.grab().toImage();
    // mkpath also succeeds when the folder already exists; the result of save is not checked, so
    // the returned image is still used for the checks either way.
    QDir().mkpath(QStringLiteral(FRAMELIFT_BINARY_DIR "/screenshots"));
    img.save(QStringLiteral(FRAMELIFT_BINARY_DIR "/screenshots/") + name + ".png");
    return img;
}

// Every visible control lies inside the client area and none overlaps
// another, apart from the cover that lies on the player by design.
void expectTidy(MainForm& f)
{
    // The listed controls are laid out in the client's coordinates, so their geometries are
    // compared with client->rect(), whose origin is 0,0.
    const QRect client = f.client->rect();
    QList<QWidget*> top = {f.stage, f.movieProgress, f.mediaActionsTitle, f.controlFrame, f.editTitle, f.toolsFrame,
                           f.toolTips};
    for (QWidget* w : top)
        EXPECT_TRUE(client.contains(w->geometry())) << w->objectName().toStdString();
    // Each unordered pair is checked once: the seven controls give 21 comparisons. The cover
    // (logoHide) is left out of the list, so its overlap with the stage is never tested.
    for (int i = 0; i < top.size(); ++i)
        for (int j = i + 1; j < top.size(); ++j)
            EXPECT_FALSE(top[i]->geometry().intersects(top[j]->geometry()))
                << top[i]->objectName().toStdString() << " / " << top[j]->objectName().toStdString();
    // The time label shares the heading's row, to its right.
    EXPECT_TRUE(client.contains(f.timeElapsed->geometry()));
    // QRect::right() is inclusive: with a client 450 wide, right() is 449, so the label must end
    // at column 443 or earlier, leaving a six-pixel margin.
    EXPECT_LE(f.timeElapsed->geometry().right(), client.right() - 6);
    // These geometries are relative to controlFrame, hence the comparison with its own rect().
    QList<QWidget*> strip = {f.rewindButton, f.playButton, f.pauseButton, f.stopButton, f.ffButton, f.muteStatus, f.volumeSlider};
    for (QWidget* w : strip)
        EXPECT_TRUE(f.controlFrame->rect().contains(w->geometry())) << w->objectName().toStdString();
    // Fixes the left-to-right order ff, mute, volume: the slider may start on mute's last column
    // (GE), while mute must start strictly after ff's last column (GT).
    EXPECT_GE(f.volumeSlider->x(), f.muteStatus->geometry().right());
    EXPECT_GT(f.muteStatus->x(), f.ffButton->geometry().right());
}

} // namespace

TEST(Look, PlainLookWithoutASkin)
{
    // Neither a skin nor a language pack is written into the folder, so the form runs with its
    // built-in captions and no style sheet.
    TempFolder folder;
    RecordingUi recorder;
    Settings settings;
    settings.Paths = ProgramPaths::Portable(folder.path());
    // --aout=adummy is a VLC option that selects the dummy audio output, so no sound device is
    // needed.
    MainForm form(settings, std::make_unique<VlcPlayer>(QStringList{QStringLiteral("--aout=adummy")}));
    form.Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A filled time text makes the screenshot and the tidiness check show the label with content
    // rather than empty.
    form.timeElapsed->setText("00:00:01 / 00:00:20");
    const QImage plain = shoot(form, "plain");
    expectTidy(form);
    // The headings are drawn in a light colour on the black window.
    const QRect heading(form.client->mapTo(&form, form.mediaActionsTitle->geometry().topLeft()), form.mediaActionsTitle->size());
    int light = 0;
    // Counts pixels brighter than gray 128 in the heading's first 120 columns; more than 20 means
    // some text is drawn in a light colour.
    for (int y = heading.top(); y <= heading.bottom(); ++y)
        for (int x = heading.left(); x < heading.left() + 120; ++x)
            light += qGray(plain.pixel(x, y)) > 128;
    EXPECT_GT(light, 20);
}

TEST(Look, IdleAndPlaying)
{
    TempFolder folder;
    RecordingUi recorder;
    Settings settings;
    settings.Paths = ProgramPaths::Portable(folder.path());
    // Copies the shipped skin and the English pack, so this test looks at the skinned window.
    QFile::copy(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Skin.skf"), folder.file("Skin.skf"));
    QFile english(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Lang/English.ini"));
    english.open(QIODevice::ReadOnly);
    folder.write("Lang/English.ini", english.readAll());
    // The raw pointer is kept so that playback can be queried; ownership passes to the form on the
    // next line, so the pointer is only valid while the form lives.
    auto* player = new VlcPlayer({QStringLiteral("--aout=adummy")});
    MainForm form(settings, std::unique_ptr<Player>(player));
    form.Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The design size, or the minimum where the desktop draws no window frame.
    ASSERT_TRUE(WaitFor([&] { return form.client->width() >= 447 && form.client->width() <= 455; }, 3000))
        << form.client->width();

    const QImage idle = shoot(form, "idle");
    expectTidy(form);
    // The (5,5) offset samples inside the cover, clear of its edge.
    const QPoint cover = form.client->mapTo(&form, form.logoHide->geometry().topLeft() + QPoint(5, 5));
    EXPECT_EQ(QColor(idle.pixel(cover)), QColor(Qt::white)) << "the white cover shows while idle";
    // One row above the progress bar, at mid-width, the black window background must show.
    const QPoint gap = form.client->mapTo(&form, QPoint(form.client->width() / 2, form.movieProgress->y() - 1));
    EXPECT_EQ(QColor(idle.pixel(gap)), QColor(Qt::black));
    const QRect heading(form.client->mapTo(&form, form.editTitle->geometry().topLeft()), form.editTitle->size());
    int light = 0;
    for (int y = heading.top(); y <= heading.bottom(); ++y)
        for (int x = heading.left(); x < heading.left() + 120; ++x)
            light += qGray(idle.pixel(x, y)) > 100;
    EXPECT_GT(light, 20) << "the heading is readable on black";

    ASSERT_TRUE(form.transport().OpenMedia(ResolveDisc(QStringLiteral(FRAMELIFT_FIXTURE_DIR "/movie.iso")), "MOVIE"));
    // Waits until the full-screen button is enabled and more than two seconds have played, so that
    // a real frame is on the stage before pausing.
    ASSERT_TRUE(WaitFor([&] { return form.fullScreenButton->isEnabled() && player->ElapsedSeconds() >= 2; }));
    form.pauseButton->click();
    ASSERT_TRUE(WaitFor([&] { return !player->IsPlaying(); }));
    // Gives the paused picture time to reach the stage before the grab.
    QThread::msleep(200);
    const QImage playing = shoot(form, "playing");
    const QRect stage(form.client->mapTo(&form, form.stage->geometry().topLeft()), form.stage->size());
    const QImage picture = playing.copy(stage);
    EXPECT_GE(DecodeFrameNumber(picture), 25) << "the stage shows the disc's frame";
    // Compares the frame number drawn on screen with the player's current frame, so that a stale
    // or blank stage fails.
    EXPECT_EQ(DecodeFrameNumber(picture), DecodeFrameNumber(*player->currentFrame()));
    expectTidy(form);

    form.showMaximized();
    // Without a window manager (a bare X server) nothing maximises; take the
    // screen's room the way maximising would.
    if (!WaitFor([&] { return form.client->width() > 600; }, 1500))
        form.setGeometry(form.screen()->availableGeometry());
    ASSERT_TRUE(WaitFor([&] { return form.client->width() > 600; }, 3000));
    shoot(form, "maximised");
    expectTidy(form);
    // The stage keeps its 4:3 shape when maximised: the design stage of 428 by 321 gives 1.333,
    // and 0.02 is the allowed drift.
    EXPECT_NEAR(double(form.stage->width()) / form.stage->height(), 4.0 / 3.0, 0.02);
}

TEST(Look, SecondaryWindows)
{
    TempFolder folder;
    RecordingUi recorder;
    Settings settings;
    settings.Paths = ProgramPaths::Portable(folder.path());
    QFile english(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Lang/English.ini"));
    english.open(QIODevice::ReadOnly);
    folder.write("Lang/English.ini", english.readAll());
    MainForm form(settings, std::make_unique<VlcPlayer>(QStringList{QStringLiteral("--aout=adummy")}));
    form.Load();
    // Parallel arrays over the three secondary windows; the main form itself is never shown in
    // this test.
    QWidget* windows[] = {form.optionsDialog.data(), form.timedSnapshotsDialog.data(), form.aboutForm.data()};
    const char* names[] = {"options", "timed", "about"};
    // Each window is shown, exposed, shot and checked that its texts fit, then hidden before the
    // next one, so the three never overlap on screen.
    for (int i = 0; i < 3; ++i) {
        windows[i]->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows[i]));
        shoot(*windows[i], names[i]);
        expectTextsFit(*windows[i]);
        windows[i]->hide();
    }
}
