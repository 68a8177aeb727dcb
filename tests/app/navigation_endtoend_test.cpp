// The whole window with the real player on the navigation test disc: a key
// pauses on an exact frame and steps, the frame label names it, a capture
// saves exactly it, Go To lands where it is told, the deinterlace choice is
// saved, and Play goes on from the frame on screen.
#include "framecode.h"
#include "recordingui.h"
#include "tempfolder.h"
#include "waitfor.h"
#include "windowprogram.h"

#include "app/framelabel.h"
#include "app/gotodialog.h"
#include "app/mainform.h"
#include "app/navigationmenus.h"
#include "capture/imagemetadata.h"
#include "disc/timecode.h"
#include "playback/vlcplayer.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace framelift;
using namespace framelift::test;

namespace {

// The window program with the exact frame on the stage to look at.
struct Program : WindowProgram {
    QWidget* stage() const { return form->stage; }
    int onStage() const
    {
        const auto frame = static_cast<StageWidget*>(form->stage)->frame();
        return frame ? DecodeFrameNumber(*frame) : -1;
    }
    bool exactOn(qint64 n) const
    {
        return player->pausedFrame().state() == PausedFrame::State::Shown && !player->pausedFrame().Busy()
               && player->ExactFrame().frame == n && onStage() == n;
    }
};

TEST(NavigationWindow, KeysGoToCaptureAndPlayWorkOnExactFrames)
{
    Program p;
    p.form->OpenImage(QStringLiteral(FRAMELIFT_FIXTURE_DIR "/nav.iso"));
    ASSERT_TRUE(WaitFor([&] { return p.form->fullScreenButton->isEnabled() && p.player->ElapsedSeconds() >= 1; }));
    NavigationMenus& nav = *p.form->navigation;
    EXPECT_TRUE(nav.nextFrameButton->isEnabled());

    // "." pauses, finds the frame on screen, and shows the next one.
    p.stage()->setFocus();
    QTest::keyClick(p.stage(), Qt::Key_Period);
    ASSERT_TRUE(WaitFor([&] { return p.player->ExactFrame().exact && !p.player->pausedFrame().Busy(); }, 10000));
    const qint64 at = p.player->ExactFrame().frame;
    ASSERT_TRUE(WaitFor([&] { return p.exactOn(at); }, 5000));
    EXPECT_FALSE(p.player->IsPlaying());
    QTest::keyClick(p.stage(), Qt::Key_Comma);
    ASSERT_TRUE(WaitFor([&] { return p.exactOn(at - 1); }, 5000));
    // The label follows on the window's next tick.
    const QString label = QStringLiteral("Frame %1   %2").arg(at - 1).arg(FormatTimecode(at - 1, kPalRate));
    EXPECT_TRUE(WaitFor([&] { return nav.frameLabel->isVisible() && nav.frameLabel->text() == label; }, 1000))
        << nav.frameLabel->text().toStdString();

    // Edit > Snapshot saves exactly that frame, and its metadata says so.
    p.form->snapshotCommand->trigger();
    ASSERT_TRUE(p.player->imageWriter().waitForDone(10000));
    const QString saved = p.folder.file("shots/NAV Images/IMG_00001.png");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << saved.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(DecodeFrameNumber(QImage::fromData(bytes)), at - 1);
    const ImageMetadata metadata = ReadImageMetadata(bytes);
    EXPECT_EQ(MetadataValue(metadata, "Framelift Frame"), QString::number(at - 1));
    EXPECT_EQ(MetadataValue(metadata, "Framelift Title"), "1");
    EXPECT_EQ(MetadataValue(metadata, "Framelift Chapter"), QString::number(1 + (at - 1) / 100));

    // Ctrl+G: a time code in the second chapter.
    p.recorder.onExec = [](QDialog& d) {
        auto& dialog = static_cast<GoToDialog&>(d);
        dialog.positionEdit->setText("00:00:06:10");
        dialog.OKButton->click();
        return dialog.result();
    };
    QTest::keyClick(p.stage(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return p.exactOn(160); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return nav.frameLabel->text() == "Frame 160   00:00:06:10"; }, 1000));

    // In the full-screen view: the exact frame, and the step keys work there too.
    p.form->fullScreenMenu->trigger();
    StageWidget* view = p.player->fullScreenView();
    ASSERT_TRUE(view && view->isVisible());
    auto code = [](const StageWidget* w) { return w->frame() ? DecodeFrameNumber(*w->frame()) : -1; };
    EXPECT_EQ(code(view), 160);
    QTest::keyClick(view, Qt::Key_Period);
    ASSERT_TRUE(WaitFor([&] { return p.player->ExactFrame().frame == 161 && code(view) == 161; }, 5000));
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !view->isVisible(); }, 2000));
    ASSERT_TRUE(WaitFor([&] { return p.exactOn(161); }, 5000));

    // Video > Deinterlace > Off: saved at once; the frame on screen is read again.
    nav.deinterlaceModes[0]->trigger();
    EXPECT_TRUE(p.folder.read("Preferences.ini").contains("[Video]\r\nDeinterlace=off\r\n"));
    ASSERT_TRUE(WaitFor([&] { return p.exactOn(161); }, 5000));

    // Play goes on from the frame on screen; the label goes.
    p.form->playButton->click();
    ASSERT_TRUE(WaitFor([&] { return p.player->pausedFrame().state() == PausedFrame::State::Off; }, 8000));
    EXPECT_EQ(p.player->resumedAt(), 161);
    EXPECT_TRUE(p.player->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return nav.frameLabel->isHidden(); }, 1000));
    EXPECT_TRUE(p.recorder.messages.isEmpty());
}

} // namespace
