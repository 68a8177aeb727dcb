// Each Frame and Save Range in the whole window with the real libVLC player
// playing the authored test discs: the images run on by one from the frame
// on screen at the switch-on to the frame on screen at the switch-off, with
// the number in each picture and in its metadata agreeing; the end of the
// title ends Each Frame; a range saves while the disc plays on.
#include "framecode.h"
#include "recordingui.h"
#include "savedimages.h"
#include "tempfolder.h"
#include "waitfor.h"

#include "app/eachframe.h"
#include "app/framecommands.h"
#include "app/mainform.h"
#include "app/rangesave.h"
#include "playback/snapshotoptions.h"
#include "playback/vlcplayer.h"

#include <QAction>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace framelift;
using namespace framelift::test;

namespace {

// Folder of the authored fixture discs, fixed at build time.
const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// A shown main window with the real VlcPlayer on dummy audio output, its program paths kept in a
// temporary folder and its shots saved under folder/shots.
struct PlayingWindow {
    TempFolder folder;
    RecordingUi recorder;
    Settings settings;
    // The raw pointer is kept for the tests; the constructor hands the player to the MainForm,
    // which then owns it.
    VlcPlayer* player = new VlcPlayer({QStringLiteral("--aout=adummy")});
    std::unique_ptr<MainForm> form;

    PlayingWindow()
    {
        // The paths are set before the form is built and loaded, so its state is read from and
        // written to the temporary folder.
        settings.Paths = ProgramPaths::Portable(folder.path());
        form = std::make_unique<MainForm>(settings, std::unique_ptr<Player>(player));
        form->Load();
        // The snapshot folder is set after Load and the options rebuilt so capture writes there.
        settings.SnapshotPath = folder.file("shots");
        QDir().mkpath(settings.SnapshotPath);
        form->transport().BuildSnapshotOptions();
        form->show();
    }

    bool play(const QString& disc)
    {
        form->OpenImage(kFixtures + u'/' + disc);
        // A disc counts as playing once the full-screen button is enabled and at least one second
        // has elapsed, within twenty seconds.
        return WaitFor([&] { return form->fullScreenButton->isEnabled() && player->ElapsedSeconds() >= 1; }, 20000);
    }
    FrameCommands& commands() { return *form->frameCommands; }
    EachFrameCapture& eachFrame() { return *form->frameCommands->eachFrameCapture; }
    // The number the picture on screen shows.
    int onScreen() const
    {
        // Without a current frame the result is -1, which no decoded frame number can equal.
        const auto frame = player->currentFrame();
        return frame ? DecodeFrameNumber(*frame) : -1;
    }
    bool saved(int ms = 60000)
    {
        // Saving is over when no Each Frame job and no range job remain and the image writer has
        // finished, each wait allowed up to ms.
        return WaitFor([&] { return eachFrame().Jobs().empty() && !form->frameCommands->rangeSave->Job(); }, ms)
            && player->imageWriter().waitForDone(ms);
    }
};

} // namespace

TEST(FrameCapture, EachFrameSavesTheStretchPlayedOnEachDisc)
{
    const struct {
        const char* disc;
        const char* label;
        QSize size;
    } cases[] = {{"movie.iso", "MOVIE", {768, 576}}, {"ntsc.iso", "NTSC", {640, 480}}, {"wide.iso", "WIDE", {1024, 576}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disc);
        PlayingWindow w;
        ASSERT_TRUE(w.play(c.disc));
        // The frame on screen at switch-on is recorded to check the planned first frame against
        // it.
        const int shownAtOn = w.onScreen();
        w.commands().eachFrameButton->click();
        ASSERT_TRUE(w.eachFrame().On());
        // The first job's plan holds the frame the run starts from, which CheckRun uses as the
        // expected first number.
        const qint64 first = w.eachFrame().Jobs().front()->Plan().first;
        Pump(1500);
        const int shownAtOff = w.onScreen();
        w.commands().eachFrameButton->click();
        EXPECT_FALSE(w.eachFrame().On());
        EXPECT_TRUE(w.player->IsPlaying()) << "playback goes on";
        ASSERT_TRUE(w.saved());

        const QList<SavedImage> images = ReadSavedImages(ImageFolderPath(w.settings, w.form->transport().state().discLabel()));
        ASSERT_FALSE(images.isEmpty());
        // CheckRun returns an empty string when the run is good, otherwise a description of what
        // went wrong.
        EXPECT_EQ(CheckRun(images, first), "") << "every frame once, in order, pixels and metadata agreeing";
        // While playing, the frame on screen is known within a frame or two.
        EXPECT_LE(std::abs(first - shownAtOn), 3) << first << " against " << shownAtOn;
        EXPECT_LE(std::abs(images.last().frame - shownAtOff), 3) << images.last().frame << " against " << shownAtOff;
        EXPECT_GE(images.size(), 20) << "about 1.5 s of frames";
        for (const SavedImage& s : images) {
            EXPECT_EQ(s.size, c.size) << s.name.toStdString();
            EXPECT_EQ(s.title, 1);
            EXPECT_EQ(s.disc, c.label);
        }
        EXPECT_TRUE(w.recorder.messages.isEmpty());
    }
}

TEST(FrameCapture, TheEndOfTheTitleEndsEachFrameAtItsLastFrame)
{
    PlayingWindow w;
    ASSERT_TRUE(w.play("movie.iso"));
    w.player->SetPlayPosition(0.88f); // 17.6 s of 20
    // Frame 440 is 17.6 s at 25 frames per second, so the seek has taken effect before Each Frame
    // is switched on.
    ASSERT_TRUE(WaitFor([&] { return w.onScreen() >= 440; }, 10000));
    w.commands().eachFrameButton->click();
    ASSERT_TRUE(w.eachFrame().On());
    const qint64 first = w.eachFrame().Jobs().front()->Plan().first;
    ASSERT_TRUE(WaitFor([&] { return !w.eachFrame().On(); }, 15000)) << "the title's end switches it off";
    EXPECT_FALSE(w.commands().eachFrameButton->isChecked());
    ASSERT_TRUE(w.saved());
    const QList<SavedImage> images = ReadSavedImages(ImageFolderPath(w.settings, w.form->transport().state().discLabel()));
    ASSERT_FALSE(images.isEmpty());
    EXPECT_EQ(CheckRun(images, first), "");
    // The title is twenty seconds at 25 frames per second, 500 frames numbered from 0, so the run
    // ends at 499.
    EXPECT_EQ(images.last().frame, 499) << "up to the title's last frame";
}

TEST(FrameCapture, SaveRangeSavesInToOutWhileTheDiscPlaysOn)
{
    PlayingWindow w;
    ASSERT_TRUE(w.play("movie.iso"));
    w.commands().markIn->trigger();
    Pump(800);
    w.commands().markOut->trigger();
    const RangeSave& range = *w.commands().rangeSave;
    ASSERT_TRUE(range.In() && range.Out());
    ASSERT_GT(range.Out()->frame, range.In()->frame);
    const int elapsed = w.player->ElapsedSeconds();
    w.commands().saveRange->trigger();
    ASSERT_NE(range.Job(), nullptr);
    ASSERT_TRUE(w.saved());
    EXPECT_TRUE(w.player->IsPlaying()) << "the range does not stop playback";
    const QList<SavedImage> images = ReadSavedImages(ImageFolderPath(w.settings, w.form->transport().state().discLabel()));
    // The range includes both marks: In at 100 and Out at 120 give 21 images.
    ASSERT_EQ(images.size(), range.Out()->frame - range.In()->frame + 1);
    EXPECT_EQ(CheckRun(images, range.In()->frame), "");
    EXPECT_EQ(images.last().frame, range.Out()->frame);
    EXPECT_TRUE(w.recorder.messages.isEmpty());
    // Pumping 1.2 s after the save shows playback went on advancing.
    Pump(1200);
    EXPECT_GT(w.player->ElapsedSeconds(), elapsed) << "the disc played on meanwhile";
}
