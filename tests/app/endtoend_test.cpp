// The whole window with the real libVLC player playing the authored test
// discs: the drive menu, opening, the transport on the real player, the end
// of the title, and the three ways of capturing images.
#include "framecode.h"
#include "recordingui.h"
#include "tempfolder.h"
#include "unprivileged.h"
#include "waitfor.h"
#include "windowprogram.h"

#include "app/mainform.h"
#include "capture/imagemetadata.h"
#include "disc/timecode.h"
#include "playback/vlcplayer.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace framelift;
using namespace framelift::test;

namespace {

// Folder of the authored fixture discs, fixed at build time; every disc, ISO image and VIDEO_TS
// file used below is looked up beneath it.
const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

using Program = WindowProgram;

// The frame of the disc with that number, extracted by ffmpeg from the
// disc's own video file and scaled to square pixels.
QImage discFrame(const QString& disc, int number, const QSize& size)
{
    // The PNG lives in a temporary folder that is removed on return, so the QImage is loaded from
    // it before the function ends.
    TempFolder out;
    const QString png = out.file("frame.png");
    QProcess ff;
    // select=eq(n\,N) keeps only the frame with zero-based index N (the comma escaped for the
    // filter graph) and scale resizes it to the saved shot's size; frame 37 at 768x576 gives
    // "select=eq(n\,37),scale=768:576".
    ff.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", kFixtures + u'/' + disc + "/VIDEO_TS/VTS_01_1.VOB", "-vf",
                                         QStringLiteral("select=eq(n\\,%1),scale=%2:%3").arg(number).arg(size.width()).arg(size.height()),
                                         "-frames:v", "1", "-y", png});
    // If ffmpeg is absent or fails, no PNG is written and the returned image is null, which
    // callers check with isNull.
    ff.waitForFinished(60000);
    return QImage(png);
}

// Mean absolute difference per channel, 0 (same) to 255.
double meanDifference(const QImage& a, const QImage& b)
{
    // Images of different sizes count as the largest possible difference, so any threshold below
    // 255 fails on them.
    if (a.size() != b.size())
        return 255;
    // Both are converted to RGB32 so that each scanline can be read as QRgb values whatever format
    // each was loaded in.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    // Only every other row and column is sampled, a quarter of the pixels; a 768x576 image gives
    // 384 by 288 samples.
    for (int row = 0; row < x.height(); row += 2) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); col += 2)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                   + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // The sum covers three channels per sample, so dividing by three times the sample count gives
    // the mean per channel; identical images give 0.
    return sum / (3.0 * (x.width() / 2) * (x.height() / 2));
}

} // namespace

// Opening the drive menu fills dvdsList with one entry per disc found; the test drive holds
// exactly one.
TEST(EndToEnd, TheDriveMenuListsTheDiscAndPlaysIt)
{
    Program p;
    p.form->FileMenuOpening();
    ASSERT_EQ(p.form->dvdsList.size(), 1);
    // Each entry carries the disc label followed by its device path in parentheses.
    EXPECT_EQ(p.form->dvdsList[0]->data().toString(), "MOVIE (" + p.device + ")");
    p.form->DvdsListClick(0);
    EXPECT_EQ(p.form->transport().state().disc().path, p.device);
    EXPECT_EQ(p.form->transport().state().discLabel(), "MOVIE");
    // The elapsed text must show 2 to 9 seconds played of a title about twenty seconds long,
    // allowing 19, 20 or 21 for how its length rounds.
    const QRegularExpression times(QStringLiteral("^00:00:0[2-9] / 00:00:(19|20|21)$"));
    ASSERT_TRUE(WaitFor([&] { return times.match(p.form->timeElapsed->text()).hasMatch(); }))
        << p.form->timeElapsed->text().toStdString();
    EXPECT_TRUE(p.form->playButton->isEnabled());
    EXPECT_TRUE(p.form->editMenu->isEnabled());
    EXPECT_TRUE(p.form->logoHide->isHidden());
    EXPECT_GT(p.form->movieProgress->value(), 0);
}

TEST(EndToEnd, TransportActsOnTheRealPlayer)
{
    Program p;
    ASSERT_TRUE(p.openDrive());

    p.click(p.form->pauseButton);
    // The player pauses asynchronously, so the test waits for that before taking the paused
    // position.
    ASSERT_TRUE(WaitFor([&] { return !p.player->IsPlaying(); }));
    const int pausedAt = p.player->ElapsedSeconds();
    // 1.2 s of events are pumped; a paused player must report the same whole second afterwards.
    Pump(1200);
    EXPECT_EQ(p.player->ElapsedSeconds(), pausedAt) << "paused";

    // A click in the middle of the bar seeks there, also while paused.
    p.clickBar(0.5);
    // PlayPosition is the fraction of the title played; 0.06 allows about 1.2 s either side of the
    // middle of the twenty-second title.
    ASSERT_TRUE(WaitFor([&] { return std::abs(p.player->PlayPosition() - 0.5f) < 0.06f; }));

    p.click(p.form->playButton);
    ASSERT_TRUE(WaitFor([&] { return p.player->IsPlaying(); }));
    const int before = p.player->ElapsedSeconds();
    // Three fast-forward clicks, read without waiting, must have moved playback at least two
    // seconds on.
    p.click(p.form->ffButton);
    p.click(p.form->ffButton);
    p.click(p.form->ffButton);
    EXPECT_GE(p.player->ElapsedSeconds(), before + 2);
    const int ahead = p.player->ElapsedSeconds();
    // Two rewind clicks must not leave the position later than it was after fast-forwarding.
    p.click(p.form->rewindButton);
    p.click(p.form->rewindButton);
    EXPECT_LE(p.player->ElapsedSeconds(), ahead);

    p.click(p.form->stopButton);
    // After Stop the player reports a negative position.
    EXPECT_LT(p.player->PlayPosition(), 0);
    // The full-screen button is enabled only while a disc is open, so its disabling marks the
    // return to idle.
    ASSERT_TRUE(WaitFor([&] { return !p.form->fullScreenButton->isEnabled(); }));
    EXPECT_FALSE(p.form->logoHide->isHidden());
    EXPECT_EQ(p.form->timeElapsed->text(), "");
}

TEST(EndToEnd, TheEndOfTheTitleReturnsToIdle)
{
    Program p;
    ASSERT_TRUE(p.openDrive());
    // Continuous capture is switched on first so the test can see the title's end switch it off.
    p.form->continuousSnapshotsButton->click();
    ASSERT_TRUE(p.form->transport().ContinuousOn());
    // Seeking to 95% leaves about one second of the twenty-second title.
    p.clickBar(0.95);
    ASSERT_TRUE(WaitFor([&] { return !p.form->fullScreenButton->isEnabled(); }, 20000));
    EXPECT_FALSE(p.form->transport().ContinuousOn()) << "the end of the title switches capture off";
    EXPECT_LT(p.player->PlayPosition(), 0);
    EXPECT_FALSE(p.form->logoHide->isHidden());
    EXPECT_EQ(p.form->movieProgress->value(), 0);
}

TEST(EndToEnd, ANonDiscFileIsRefused)
{
    Program p;
    // A hundred thousand 'x' bytes under an .iso name: a file that looks like an image but is not
    // a disc.
    p.folder.write("notadisc.iso", QByteArray(100000, 'x'));
    p.form->OpenImage(p.folder.file("notadisc.iso"));
    // The refusal is reported asynchronously, so the test waits up to ten seconds for the first
    // message.
    ASSERT_TRUE(WaitFor([&] { return !p.recorder.messages.isEmpty(); }, 10000));
    // The resolver's reason, once: the player is never asked.
    EXPECT_EQ(p.recorder.messages.last().text,
              "The disc cannot be opened: " + p.folder.file("notadisc.iso") + " is not a disc image.");
    // Pumping after the first message shows that no second message follows.
    Pump(300);
    EXPECT_EQ(p.recorder.messages.size(), 1);
    EXPECT_EQ(p.form->timeElapsed->text(), "");
    Pump(300);
    EXPECT_FALSE(p.form->fullScreenButton->isEnabled());

    // While a disc plays, the disc plays on.
    ASSERT_TRUE(p.openDrive());
    const QString playing = p.form->transport().state().disc().path;
    // Refused while a disc plays, the message arrives at once: the count is checked without
    // waiting.
    p.form->OpenImage(p.folder.file("notadisc.iso"));
    EXPECT_EQ(p.recorder.messages.size(), 2);
    Pump(500);
    EXPECT_TRUE(p.player->IsPlaying());
    EXPECT_EQ(p.form->transport().state().disc().path, playing);
    EXPECT_TRUE(p.form->fullScreenButton->isEnabled());
}

TEST(EndToEnd, TheFolderFormOpensThroughTheImageCommand)
{
    Program p;
    // chooseImage is replaced so no file dialog appears; choosing VIDEO_TS.IFO opens the disc
    // folder two levels above it, labelled with that folder's name.
    p.form->chooseImage = [] { return kFixtures + "/movie/VIDEO_TS/VIDEO_TS.IFO"; };
    p.form->openImageCommand->trigger();
    EXPECT_EQ(p.form->transport().state().disc().path, kFixtures + "/movie");
    EXPECT_EQ(p.form->transport().state().discLabel(), "movie");
    ASSERT_TRUE(WaitFor([&] { return p.form->fullScreenButton->isEnabled(); }));
}

TEST(EndToEnd, SingleSnapshotSavesTheFrameOnScreen)
{
    // Each format gets a fresh Program so numbering starts at IMG_00001 both times.
    for (const char* format : {"PNG", "JPG"}) {
        Program p;
        if (QString(format) == "JPG")
            p.settings.ImageFormat = ImageFormat::Jpeg;
        // The options are rebuilt after the settings change so the capture uses the chosen format.
        p.form->transport().BuildSnapshotOptions();
        ASSERT_TRUE(p.openDrive());
        p.click(p.form->pauseButton);
        ASSERT_TRUE(WaitFor([&] { return !p.player->IsPlaying(); }));
        // A short pump after pausing lets the paused picture settle before its number is decoded.
        Pump(300);
        // DecodeFrameNumber reads the number drawn into the picture; a negative result means it
        // could not be read.
        const int onScreen = DecodeFrameNumber(*p.player->currentFrame());
        ASSERT_GE(onScreen, 0);

        p.click(p.form->snapshotButton);
        ASSERT_TRUE(p.player->imageWriter().waitForDone(10000));
        const QString ext = QString(format) == "PNG" ? "png" : "jpg";
        ASSERT_EQ(p.images(), QStringList{"IMG_00001." + ext}) << format;
        const QImage shot(p.shots() + "/MOVIE Images/IMG_00001." + ext);
        ASSERT_EQ(shot.size(), QSize(768, 576)) << format;
        EXPECT_EQ(DecodeFrameNumber(shot), onScreen) << format;
        // At 25 frames per second, the frame number divided by 25 must lie within 1.5 s of the
        // player's elapsed seconds.
        EXPECT_NEAR(DecodeFrameNumber(shot) / 25.0, p.player->ElapsedSeconds(), 1.5);
        const QImage reference = discFrame("movie", onScreen, shot.size());
        ASSERT_FALSE(reference.isNull());
        // The shot is compared with ffmpeg's copy of the same frame at the same size; a mean below
        // 12 of 255 allows for scaling and JPEG loss.
        EXPECT_LT(meanDifference(shot, reference), 12.0) << format;
    }
}

TEST(EndToEnd, WideDiscGivesWideImages)
{
    Program p(QStringLiteral("wide.iso"));
    ASSERT_TRUE(p.openDrive());
    p.click(p.form->snapshotButton);
    ASSERT_TRUE(p.player->imageWriter().waitForDone(10000));
    ASSERT_EQ(p.images("WIDE"), QStringList{"IMG_00001.png"});
    // The wide disc's image is 1024 wide at the same 576 height as the movie disc's 768.
    EXPECT_EQ(QImage(p.shots() + "/WIDE Images/IMG_00001.png").size(), QSize(1024, 576));
}

TEST(EndToEnd, AnExistingImageIsNeverOverwritten)
{
    Program p;
    QDir().mkpath(p.shots() + "/MOVIE Images");
    // A file already holds the first name, so the new snapshot must take IMG_00002 and leave the
    // old content untouched.
    p.folder.write("shots/MOVIE Images/IMG_00001.png", "precious");
    ASSERT_TRUE(p.openDrive());
    p.click(p.form->snapshotButton);
    ASSERT_TRUE(p.player->imageWriter().waitForDone(10000));
    EXPECT_EQ(p.images(), (QStringList{"IMG_00001.png", "IMG_00002.png"}));
    EXPECT_EQ(p.folder.read("shots/MOVIE Images/IMG_00001.png"), "precious");
}

TEST(EndToEnd, ContinuousCaptureKeepsUp)
{
    Program p;
    ASSERT_TRUE(p.openDrive());
    int ticks = 0;
    // Each movieTimer timeout is counted, giving the number of capture requests made while
    // continuous capture is on.
    QObject::connect(p.form->movieTimer, &QTimer::timeout, [&] { ++ticks; });
    p.click(p.form->continuousSnapshotsButton);
    ASSERT_TRUE(p.form->transport().ContinuousOn());
    Pump(2000);
    p.click(p.form->continuousSnapshotsButton);
    // The tick count is taken right after switching off, before waiting for the writer.
    const int ticksOn = ticks;
    // Images may still be queued in the writer; waiting for it first makes the file count final.
    ASSERT_TRUE(p.player->imageWriter().waitForDone(20000));
    const QStringList files = p.images();
    const quint64 dropped = p.player->imageWriter().dropped();
    std::printf("continuous capture: %d ticks, %lld images, %llu dropped\n", ticksOn, qlonglong(files.size()),
                static_cast<unsigned long long>(dropped));
    // Each tick either produced a file or was counted as dropped; two ticks of slack cover the
    // edges of the switch-on and switch-off.
    EXPECT_GE(files.size() + qsizetype(dropped), ticksOn - 2) << "every tick asked for an image";
    // At least nine files for every ten ticks: 50 ticks need 45 images.
    EXPECT_GE(files.size() * 10, ticksOn * 9) << "about one image per tick";
    for (const QString& f : files) {
        const QImage img(p.shots() + "/MOVIE Images/" + f);
        ASSERT_EQ(img.size(), QSize(768, 576)) << f.toStdString();
    }
    EXPECT_EQ(files.first(), "IMG_00001.png");
    // The last name carries the file count zero-padded to five digits, so the numbering runs from
    // 1 with no gap.
    EXPECT_EQ(files.last(), QStringLiteral("IMG_%1.png").arg(files.size(), 5, 10, QChar('0')));
}

TEST(EndToEnd, TimedCaptureEverySecond)
{
    Program p;
    ASSERT_TRUE(p.openDrive());
    // onExec stands in for the modal run of the interval dialog, entering 1000 ms and accepting
    // it; the dialog's result is returned as exec's.
    p.recorder.onExec = [](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("milliseconds");
        edit->setText("1000");
        d.findChild<QPushButton*>("OKButton")->click();
        return d.result();
    };
    p.click(p.form->timedSnapshotsButton);
    ASSERT_TRUE(p.form->transport().TimedOn());
    Pump(3500);
    p.click(p.form->timedSnapshotsButton);
    ASSERT_TRUE(p.player->imageWriter().waitForDone(10000));
    // Four images in 3.5 s at a one-second interval: three whole intervals plus one more image,
    // and the count must be exact.
    EXPECT_EQ(p.images().size(), 4);
}

TEST(EndToEnd, ReloadAfterOptionsSendsTheNextImageToTheNewFolder)
{
    Program p;
    ASSERT_TRUE(p.openDrive());
    const QString newPath = p.folder.file("newshots");
    QDir().mkpath(newPath);
    // The queued Yes answers the reload question so the disc is reopened with the new options.
    p.recorder.answers << MsgResult::Yes;
    p.recorder.onExec = [&](QDialog& d) {
        d.findChild<QLineEdit*>("snapshotPath")->setText(newPath);
        d.findChild<QPushButton*>("OKButton")->click();
        return d.result();
    };
    // The options dialog edits snapshotPath through onExec, and the change prompts the reload
    // question recorded as the only message.
    p.form->OptionsCommand();
    ASSERT_EQ(p.recorder.messages.size(), 1);
    EXPECT_EQ(p.recorder.messages[0].text,
              "Some changes need the video to be reloaded. Do you want to reload the video?");
    // Reopened and showing pictures again.
    ASSERT_TRUE(WaitFor([&] { return p.player->IsPlaying() && p.player->ElapsedSeconds() >= 1; }));
    p.click(p.form->snapshotButton);
    ASSERT_TRUE(p.player->imageWriter().waitForDone(10000));
    EXPECT_TRUE(QFileInfo::exists(newPath + "/MOVIE Images/IMG_00001.png"));
    // p.images() lists the old shots folder, which must stay empty.
    EXPECT_TRUE(p.images().isEmpty()) << "nothing went to the old folder";
}

TEST(EndToEnd, ClosingTheWindowInFullScreenEndsTheProgram)
{
    Program p;
    ASSERT_TRUE(p.openDrive());
    p.form->fullScreenButton->click();
    ASSERT_TRUE(p.player->isFullScreen());
    // The event loop ends when the main window closes; a full-screen view
    // left behind would keep it running until the safety exit with 1.
    QTimer::singleShot(0, p.form.get(), [&] { p.form->close(); });
    // If closing the window does not end the loop, this timer ends it after five seconds with 1,
    // failing the check below.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(EndToEnd, EveryImageNamesItsFrameInEachCaptureMode)
{
    // While the disc plays the numbers are the best estimate: each must be
    // within two frames of the number the picture itself carries.
    Program p;
    // One single shot, 600 ms of continuous capture, 2.3 s of timed capture at 1000 ms and a shot
    // while paused all land in one folder.
    ASSERT_TRUE(p.openDrive());
    p.recorder.onExec = [](QDialog& d) {
        d.findChild<QLineEdit*>("milliseconds")->setText("1000");
        d.findChild<QPushButton*>("OKButton")->click();
        return d.result();
    };
    p.click(p.form->snapshotButton);
    p.click(p.form->continuousSnapshotsButton);
    Pump(600);
    p.click(p.form->continuousSnapshotsButton);
    p.click(p.form->timedSnapshotsButton);
    Pump(2300);
    p.click(p.form->timedSnapshotsButton);
    p.click(p.form->pauseButton);
    Pump(300);
    p.click(p.form->snapshotButton); // while paused
    ASSERT_TRUE(p.player->imageWriter().waitForDone(20000));

    const QStringList files = p.images();
    // Together the four modes must have produced at least twenty images.
    ASSERT_GE(files.size(), 20);
    int worst = 0;
    for (const QString& name : files) {
        QFile f(p.shots() + "/MOVIE Images/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const ImageMetadata m = ReadImageMetadata(bytes);
        const int onPicture = DecodeFrameNumber(QImage::fromData(bytes));
        ASSERT_GE(onPicture, 0) << name.toStdString();
        // The frame number the metadata gives is compared below with the number drawn in the
        // picture itself.
        const qint64 frame = MetadataValue(m, "Framelift Frame").toLongLong();
        worst = std::max(worst, int(std::abs(frame - onPicture)));
        EXPECT_LE(std::abs(frame - onPicture), 2) << name.toStdString();
        EXPECT_EQ(MetadataValue(m, "Framelift Title"), "1");
        EXPECT_EQ(MetadataValue(m, "Framelift Chapter"), QString::number(1 + frame / 125)); // chapters every 5 s
        // The timecode must be the frame number formatted at the PAL rate.
        EXPECT_EQ(MetadataValue(m, "Framelift Timecode"), FormatTimecode(frame, kPalRate));
        EXPECT_EQ(MetadataValue(m, "Framelift Disc"), "MOVIE");
        EXPECT_EQ(MetadataValue(m, "Software"), SoftwareText());
    }
    std::printf("%lld images, metadata at most %d frames from the picture's own number\n", qlonglong(files.size()), worst);
}

TEST(EndToEnd, AFullDiskStopsContinuousCaptureWithOneMessage)
{
    // The real player filling a small real disk (a tmpfs of its own, in a
    // private mount namespace of a run of this test).
    if (!InChildRun()) {
        QTemporaryDir base(QStringLiteral("/tmp/framelift-fulldisk-XXXXXX"));
        ASSERT_TRUE(base.isValid());
        ChildRun how;
        how.unprivileged = false;
        how.tmpfs << base.path();
        // 3 << 20 bytes is 3 MiB, small enough for continuous capture to fill quickly.
        how.tmpfsBytes = 3 << 20;
        how.environment << "FRAMELIFT_FULL_DISK=" + base.path();
        ExpectChildRunPassed(RunCurrentTestAgain(how));
        return;
    }
    const QString disk = qEnvironmentVariable("FRAMELIFT_FULL_DISK");
    Program p;
    // Shots go onto the small disk; the options are rebuilt so capture uses that folder.
    p.settings.SnapshotPath = disk;
    p.form->transport().BuildSnapshotOptions();
    ASSERT_TRUE(p.openDrive());
    p.click(p.form->continuousSnapshotsButton);
    // The first message is the disk-full report; waiting for it also waits for capture to switch
    // itself off.
    ASSERT_TRUE(WaitFor([&] { return !p.recorder.messages.isEmpty(); }, 20000));
    EXPECT_FALSE(p.form->transport().ContinuousOn()) << "capture is switched off";
    ASSERT_TRUE(p.player->imageWriter().waitForDone(20000));
    // Pumping after the writer is done gives a late second message the chance to appear before the
    // count is checked.
    Pump(300);
    ASSERT_EQ(p.recorder.messages.size(), 1);
    EXPECT_TRUE(p.recorder.messages[0].text.contains("The disk is full.")) << p.recorder.messages[0].text.toStdString();
    EXPECT_TRUE(p.recorder.messages[0].text.contains(disk + "/MOVIE Images"));
    const QStringList all = QDir(disk + "/MOVIE Images").entryList(QDir::Files | QDir::Hidden);
    // Counting hidden files too, the files on disk must equal the images written, so no partial or
    // temporary file is left behind.
    EXPECT_EQ(qsizetype(p.player->imageWriter().written()), all.size()) << "only whole images, no temporary file";
    for (const QString& name : all)
        EXPECT_FALSE(QImage(disk + "/MOVIE Images/" + name).isNull()) << name.toStdString();
    // Space comes back: capture works again without a restart.
    for (const QString& name : all)
        QFile::remove(disk + "/MOVIE Images/" + name);
    // After freeing the space, one single snapshot must be written with no new message.
    p.click(p.form->snapshotButton);
    ASSERT_TRUE(p.player->imageWriter().waitForDone(20000));
    EXPECT_EQ(QDir(disk + "/MOVIE Images").entryList(QDir::Files).size(), 1);
    EXPECT_EQ(p.recorder.messages.size(), 1);
}
