// The real VlcPlayer playing the test discs authored at build time
// (tests/fixtures/make-discs): 20 s PAL titles whose frames carry their
// number as a barcode, so each check can tell which frame is on screen.
#include "framecode.h"
#include "tempfolder.h"
#include "waitfor.h"
#include "disc/timecode.h"
#include "playback/vlcplayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using framelift::PlayerError;
using framelift::StageWidget;
using framelift::VlcPlayer;
using framelift::test::DecodeFrameNumber;
using framelift::test::Pump;
using framelift::test::TempFolder;
using framelift::test::WaitFor;

namespace {

QString Fixture(const QString& name)
{
    return QStringLiteral(FRAMELIFT_FIXTURE_DIR "/") + name;
}

int FrameOnScreen(const VlcPlayer& player)
{
    const auto frame = player.currentFrame();
    return frame ? DecodeFrameNumber(*frame) : -1;
}

class VlcPlayerTest : public ::testing::Test {
protected:
    explicit VlcPlayerTest(QStringList args = {QStringLiteral("--aout=adummy")}) : player(args) {}

    // Adds the disc and waits until it plays with a picture on screen.
    void Play(const QString& path, const QStringList& options = {})
    {
        player.AddMediaItem(QStringLiteral("dvd://") + path, options, 2, 0);
        player.StartPlayback();
        ASSERT_TRUE(WaitFor([&] { return player.IsPlaying() && FrameOnScreen(player) >= 0; }))
            << "playing " << path.toStdString();
    }

    VlcPlayer player;
};

TEST_F(VlcPlayerTest, NothingLoadedIsIdle)
{
    EXPECT_LT(player.PlayPosition(), 0.0f);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.ItemCount(), 0);
    EXPECT_FALSE(player.MediaFailed());
    EXPECT_EQ(player.SoundVolume(), 50);
    player.StartPlayback(); // nothing to play: stays idle
    Pump(200);
    EXPECT_LT(player.PlayPosition(), 0.0f);
    EXPECT_FALSE(player.IsPlaying());
    ASSERT_NE(player.stageWidget(), nullptr);
}

TEST_F(VlcPlayerTest, PlaysTheImageWithTheRightFrames)
{
    player.AddMediaItem(QStringLiteral("dvd://") + Fixture("movie.iso"), {}, 2, 0);
    EXPECT_EQ(player.ItemCount(), 1);
    EXPECT_LT(player.PlayPosition(), 0.0f) << "added, not started";
    player.StartPlayback();
    ASSERT_TRUE(WaitFor([&] { return player.IsPlaying() && FrameOnScreen(player) >= 0; }));
    EXPECT_NEAR(player.TotalSeconds(), 20, 1);
    // The first picture may come a moment before its aspect is known.
    EXPECT_TRUE(WaitFor([&] { return player.displaySize() == QSize(768, 576); }, 1000));

    ASSERT_TRUE(WaitFor([&] { return player.ElapsedSeconds() >= 2; }));
    const float position = player.PlayPosition();
    EXPECT_GT(position, 0.05f);
    EXPECT_LT(position, 0.5f);

    player.PausePlayback();
    EXPECT_FALSE(player.IsPlaying()) << "false as soon as pause returns";
    Pump(500); // let the last decoded frame reach the screen
    const int elapsed = player.ElapsedSeconds();
    const int frame = FrameOnScreen(player);
    ASSERT_GE(frame, 0);
    EXPECT_NEAR(frame, elapsed * 25 + 12, 40) << "elapsed " << elapsed;
}

TEST_F(VlcPlayerTest, PauseHoldsAndPlayResumes)
{
    Play(Fixture("movie.iso"));
    ASSERT_TRUE(WaitFor([&] { return player.ElapsedSeconds() >= 1; }));
    player.PausePlayback();
    // Paused, the position is the exact frame's once the reader found it (a
    // loaded machine may take longer than a moment): it holds from then on.
    ASSERT_TRUE(WaitFor([&] { return player.ExactFrame().exact; }, 10000));
    Pump(400);
    const float held = player.PlayPosition();
    const int frame = FrameOnScreen(player);
    Pump(1000);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_GE(held, 0.0f);
    EXPECT_NEAR(player.PlayPosition(), held, 0.005f);
    EXPECT_EQ(FrameOnScreen(player), frame);

    // Seeking works while paused, and the player stays paused.
    player.SetPlayPosition(0.5f);
    ASSERT_TRUE(WaitFor([&] { return player.PlayPosition() >= 0.4f; }, 5000));
    EXPECT_FALSE(player.IsPlaying());

    player.StartPlayback();
    ASSERT_TRUE(WaitFor([&] { return player.IsPlaying() && FrameOnScreen(player) > 250; }));
    EXPECT_GT(player.PlayPosition(), 0.4f);
}

TEST_F(VlcPlayerTest, SeeksToAPositionAndSkipsSeconds)
{
    Play(Fixture("movie.iso"));
    player.SetPlayPosition(0.5f);
    ASSERT_TRUE(WaitFor([&] { return player.ElapsedSeconds() >= 9 && FrameOnScreen(player) >= 225; }));
    EXPECT_LE(player.ElapsedSeconds(), 12);
    EXPECT_NEAR(player.PlayPosition(), 0.5f, 0.1f);

    const int before = player.ElapsedSeconds();
    player.SkipSeconds(5);
    ASSERT_TRUE(WaitFor([&] { return player.ElapsedSeconds() >= before + 4; }, 3000));
    EXPECT_LE(player.ElapsedSeconds(), before + 8);

    const int ahead = player.ElapsedSeconds();
    player.SkipSeconds(-6);
    ASSERT_TRUE(WaitFor([&] { return player.ElapsedSeconds() <= ahead - 4; }, 3000));
    EXPECT_GE(player.ElapsedSeconds(), ahead - 8);
}

TEST_F(VlcPlayerTest, StopFallsIdleAndKeepsTheItem)
{
    Play(Fixture("movie.iso"));
    player.StopPlayback();
    EXPECT_LT(player.PlayPosition(), 0.0f);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.currentFrame(), nullptr);
    EXPECT_EQ(player.ItemCount(), 1);
    Pump(300); // late events of the stopped start change nothing
    EXPECT_LT(player.PlayPosition(), 0.0f);

    player.StartPlayback(); // the kept item plays again
    ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }));
    player.ClearItems();
    EXPECT_EQ(player.ItemCount(), 0);
    EXPECT_LT(player.PlayPosition(), 0.0f);
}

TEST_F(VlcPlayerTest, StopAndPlayAtOnceShowNothingOfTheStoppedStart)
{
    // libVLC stops and starts on a thread of its own: the window's calls
    // return at once, and what the stopped start still decodes meanwhile
    // never reaches the screen nor the figures.
    Play(Fixture("movie.iso"));
    player.SetPlayPosition(0.6f);
    ASSERT_TRUE(WaitFor([&] { return FrameOnScreen(player) >= 290; }, 8000));
    player.StopPlayback();
    EXPECT_EQ(player.currentFrame(), nullptr);
    EXPECT_LT(player.PlayPosition(), 0.0f);
    player.StartPlayback();
    EXPECT_FALSE(player.IsPlaying()) << "not before libVLC plays the new start";
    int first = -1;
    float firstPosition = -1;
    ASSERT_TRUE(WaitFor([&] {
        first = FrameOnScreen(player);
        firstPosition = player.PlayPosition();
        return first >= 0;
    }, 8000));
    EXPECT_LT(first, 100) << "a picture of the stopped start";
    EXPECT_LT(firstPosition, 0.3f);
    ASSERT_TRUE(player.WaitForCommands(5000));
}

TEST_F(VlcPlayerTest, TheTablesAreOfTheDiscAddedLast)
{
    // Each disc's tables are read on the command thread; those of a disc
    // replaced or cleared before they came are dropped.
    player.AddMediaItem(QStringLiteral("dvd://") + Fixture("nav.iso"), {}, 2, 0);
    player.AddMediaItem(QStringLiteral("dvd://") + Fixture("movie.iso"), {}, 2, 0);
    player.StartPlayback();
    ASSERT_TRUE(WaitFor([&] { return player.IsPlaying() && FrameOnScreen(player) >= 0; }));
    ASSERT_EQ(player.Structure().titles.size(), 1);
    EXPECT_EQ(player.Structure().titles[0].frameCount, 500);
    ASSERT_TRUE(player.WaitForCommands(5000));
    Pump(100);
    EXPECT_EQ(player.Structure().titles.size(), 1);

    player.ClearItems();
    player.AddMediaItem(QStringLiteral("dvd://") + Fixture("nav.iso"), {}, 2, 0);
    player.ClearItems();
    ASSERT_TRUE(player.WaitForCommands(5000));
    Pump(100);
    EXPECT_TRUE(player.Structure().titles.isEmpty());
    EXPECT_FALSE(player.HasDiscMenu(framelift::DiscMenu::Title));
    EXPECT_EQ(player.ItemCount(), 0);
}

TEST_F(VlcPlayerTest, DisplaySizeFollowsTheDiscAspect)
{
    struct Case { const char* disc; QSize size; };
    for (const Case& c : {Case{"wide.iso", QSize(1024, 576)}, Case{"movie", QSize(768, 576)}, Case{"wide", QSize(1024, 576)}}) {
        SCOPED_TRACE(c.disc);
        Play(Fixture(c.disc));
        ASSERT_TRUE(WaitFor([&] { return player.displaySize() == c.size; }, 3000)) << player.displaySize().width();
        EXPECT_EQ(player.currentFrame()->size(), QSize(720, 576));
        player.StopPlayback();
        player.ClearItems();
    }
}

TEST_F(VlcPlayerTest, ImageNamesWithSpacesHashesAndPercentsPlay)
{
    // libVLC would read "#" as a title and chapter and "%" as an escape.
    TempFolder temp;
    const QString name = temp.file("My Discs #1 100%/movie #2 %41.iso");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(name).path()));
    ASSERT_TRUE(QFile::copy(Fixture("movie.iso"), name));
    Play(name);
    EXPECT_NEAR(player.TotalSeconds(), 20, 1);
}

TEST_F(VlcPlayerTest, StagePaintsTheFrameAtItsAspectWithBlackAround)
{
    auto* stage = static_cast<StageWidget*>(player.stageWidget());
    stage->resize(800, 600);
    stage->show();
    Play(Fixture("wide.iso"));
    ASSERT_TRUE(WaitFor([&] { return stage->pictureRect() == QRect(0, 75, 800, 450); }, 3000));
    const QImage shot = stage->grab().toImage();
    EXPECT_EQ(qGray(shot.pixel(400, 20)), 0) << "black above the picture";
    EXPECT_EQ(qGray(shot.pixel(400, 580)), 0) << "black below the picture";
    EXPECT_GE(DecodeFrameNumber(shot.copy(stage->pictureRect())), 0);
}

TEST_F(VlcPlayerTest, EndOfTitleReadsOneThenFallsIdle)
{
    Play(Fixture("movie.iso"));
    player.SetPlayPosition(0.97f);
    // Polled like the program's movie timer: the end must be seen at least
    // once, and the figures must not fall back while the disc leaves the title.
    float lowest = 1.0f;
    int shortest = 20;
    bool nearEnd = false;
    ASSERT_TRUE(WaitFor([&] {
        const float p = player.PlayPosition();
        nearEnd = nearEnd || p >= 0.9f;
        if (nearEnd && p < 1.0f) {
            lowest = std::min(lowest, p);
            shortest = std::min(shortest, player.TotalSeconds());
        }
        return p >= 1.0f;
    }, 10000));
    EXPECT_GE(lowest, 0.9f);
    EXPECT_GE(shortest, 19);
    EXPECT_FALSE(player.IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return player.PlayPosition() < 0.0f; }, 5000));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.MediaFailed());
    Pump(1500); // the title does not start over by itself
    EXPECT_LT(player.PlayPosition(), 0.0f);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.ItemCount(), 1);
}

TEST_F(VlcPlayerTest, UnplayableAddressesThrowAtOnce)
{
    TempFolder temp;
    temp.write("notes.txt", "just text, not a disc\n");
    temp.write("empty/readme.txt", "no VIDEO_TS here");
    QFile iso(Fixture("movie.iso"));
    ASSERT_TRUE(iso.open(QIODevice::ReadOnly));
    temp.write("cut.iso", iso.read(iso.size() / 2));

    const QStringList addresses = {
        "dvd://" + temp.file("notes.txt"),
        "dvd://" + temp.file("empty"),
        "dvd://" + temp.file("cut.iso"),
        "dvd://" + temp.file("missing.iso"),
        "dvd://",
        "file://" + Fixture("movie.iso"),
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_THROW(player.AddMediaItem(address, {}, 2, 0), PlayerError);
        EXPECT_EQ(player.ItemCount(), 0);
        EXPECT_LT(player.PlayPosition(), 0.0f);
    }
}

TEST_F(VlcPlayerTest, DamagedDiscFailsIntoIdle)
{
    // The image is whole, but no IFO (nor its backup) is recognisable.
    QFile iso(Fixture("movie.iso"));
    ASSERT_TRUE(iso.open(QIODevice::ReadOnly));
    QByteArray bytes = iso.readAll();
    ASSERT_GT(bytes.count("DVDVIDEO-"), 0);
    bytes.replace("DVDVIDEO-", "XXXXXXXX-");
    TempFolder temp;
    temp.write("damaged.iso", bytes);

    player.AddMediaItem("dvd://" + temp.file("damaged.iso"), {}, 2, 0);
    player.StartPlayback();
    ASSERT_TRUE(WaitFor([&] { return player.MediaFailed(); }, 15000));
    EXPECT_LT(player.PlayPosition(), 0.0f);
    EXPECT_FALSE(player.IsPlaying());
    player.StartPlayback(); // an unplayable item stays idle
    Pump(300);
    EXPECT_LT(player.PlayPosition(), 0.0f);
    player.ClearItems();
    EXPECT_FALSE(player.MediaFailed());
}

TEST_F(VlcPlayerTest, ImageCutShortWhilePlayingFailsIntoIdle)
{
    // Stands in for a disc pulled out: the rest of the title cannot be read.
    TempFolder temp;
    ASSERT_TRUE(QFile::copy(Fixture("movie.iso"), temp.file("movie.iso")));
    Play(temp.file("movie.iso"));
    QFile iso(temp.file("movie.iso"));
    ASSERT_TRUE(iso.resize(iso.size() * 2 / 3));
    player.SetPlayPosition(0.5f); // near the cut
    ASSERT_TRUE(WaitFor([&] { return player.MediaFailed(); }, 30000));
    EXPECT_LT(player.PlayPosition(), 0.0f);
    EXPECT_FALSE(player.IsPlaying());
}

class VlcPlayerSilentTest : public VlcPlayerTest {
protected:
    VlcPlayerSilentTest() : VlcPlayerTest({QStringLiteral("--no-audio")}) {}
};

TEST_F(VlcPlayerSilentTest, VolumeSetBeforePlaybackIsApplied)
{
    player.SetSoundVolume(30);
    EXPECT_EQ(player.SoundVolume(), 30);
    Play(Fixture("movie.iso"));
    ASSERT_TRUE(WaitFor([&] { return player.outputVolume() == 30; }, 3000)) << player.outputVolume();
    player.SetSoundVolume(140);
    EXPECT_EQ(player.SoundVolume(), 100);
    ASSERT_TRUE(WaitFor([&] { return player.outputVolume() == 100; }, 3000));
}

TEST_F(VlcPlayerTest, SnapshotVariablesWriteOneImageIntoTheOptionFolder)
{
    TempFolder temp;
    const QString folder = temp.file("WIDE Images");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList options = {"snapshot-prefix=shot", "snapshot-path=" + folder, "snapshot-format=JPG",
                                 "snapshot-sequential", "no-snapshot-preview"};
    player.AddMediaItem("dvd://" + Fixture("wide.iso"), options, 2, 0);
    player.SetPlayerVariable("key-snapshot", 83);
    player.SetPlayerVariable("key-pressed", 83); // no frame yet: nothing
    player.StartPlayback();
    ASSERT_TRUE(WaitFor([&] { return player.IsPlaying() && player.displaySize() == QSize(1024, 576); }));

    player.SetPlayerVariable("key-pressed", 84); // not the bound key
    player.SetPlayerVariable("volume", 83);      // kept, does nothing
    player.SetPlayerVariable("key-pressed", 83);
    ASSERT_TRUE(player.imageWriter().waitForDone(10000));
    EXPECT_EQ(player.imageWriter().written(), 1u);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList{"shot00001.jpg"});
    const QImage saved(folder + "/shot00001.jpg");
    EXPECT_EQ(saved.size(), QSize(1024, 576));
    EXPECT_GE(DecodeFrameNumber(saved), 0);

    // While paused every shot is of the same frame, each under the next number.
    player.PausePlayback();
    Pump(300);
    const int paused = FrameOnScreen(player);
    player.SetPlayerVariable("key-pressed", 83);
    player.SetPlayerVariable("key-pressed", 83);
    ASSERT_TRUE(player.imageWriter().waitForDone(10000));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"shot00001.jpg", "shot00002.jpg", "shot00003.jpg"}));
    EXPECT_EQ(DecodeFrameNumber(QImage(folder + "/shot00002.jpg")), paused);
    EXPECT_EQ(DecodeFrameNumber(QImage(folder + "/shot00003.jpg")), paused);
}

TEST_F(VlcPlayerTest, DecodingGoesOnWhileTheWindowIsBlocked)
{
    // The program blocks its window for 500 ms after each command; libVLC's
    // threads must not wait for it.
    Play(Fixture("movie.iso"));
    ASSERT_TRUE(WaitFor([&] { return player.ElapsedSeconds() >= 1; })); // past the opening
    const quint64 before = player.framesDisplayed();
    QThread::msleep(1000);
    EXPECT_GE(player.framesDisplayed() - before, 15u);
    const int frame = FrameOnScreen(player); // the newest frame, not the one last painted
    ASSERT_TRUE(WaitFor([&] { return FrameOnScreen(player) > frame; }, 2000));
    EXPECT_TRUE(player.IsPlaying());
}

TEST_F(VlcPlayerTest, MenuKeysOnATitleWithoutMenusChangeNothing)
{
    auto* stage = static_cast<StageWidget*>(player.stageWidget());
    stage->resize(768, 576);
    stage->show();
    Play(Fixture("movie.iso"));
    const int before = FrameOnScreen(player);
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Return})
        QTest::keyClick(stage, key);
    QTest::mouseClick(stage, Qt::LeftButton, {}, stage->rect().center());
    ASSERT_TRUE(WaitFor([&] { return FrameOnScreen(player) > before + 12; }, 5000));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_NEAR(player.TotalSeconds(), 20, 1);
}

TEST_F(VlcPlayerTest, FullScreenViewLeavesOnEscapeAndDoubleClick)
{
    Play(Fixture("movie.iso"));
    player.SwitchFullScreen();
    ASSERT_TRUE(player.isFullScreen());
    StageWidget* view = player.fullScreenView();
    ASSERT_TRUE(WaitFor([&] { return view->frame() != nullptr; }, 3000)) << "the view shows the frames";

    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !player.isFullScreen(); }, 2000));

    player.SwitchFullScreen();
    ASSERT_TRUE(player.isFullScreen());
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center());
    ASSERT_TRUE(WaitFor([&] { return !player.isFullScreen(); }, 2000));

    player.SwitchFullScreen();
    player.SwitchFullScreen(); // the call toggles
    EXPECT_FALSE(player.isFullScreen());

    player.SwitchFullScreen();
    player.StopPlayback(); // nothing left to show: the window comes back
    EXPECT_FALSE(player.isFullScreen());
}

TEST(StageWidgetTest, MenuKeysAndClicksNavigate)
{
    StageWidget stage;
    stage.resize(400, 300);
    auto frame = std::make_shared<QImage>(720, 576, QImage::Format_RGB32);
    frame->fill(Qt::gray);
    stage.setFrame(frame, QSize(768, 576));
    QSignalSpy spy(&stage, &StageWidget::navigate);
    QSignalSpy leave(&stage, &StageWidget::leaveFullScreenRequested);
    QTest::keyClick(&stage, Qt::Key_Up);
    QTest::keyClick(&stage, Qt::Key_Down);
    QTest::keyClick(&stage, Qt::Key_Left);
    QTest::keyClick(&stage, Qt::Key_Right);
    QTest::keyClick(&stage, Qt::Key_Return);
    QTest::mouseClick(&stage, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::keyClick(&stage, Qt::Key_Escape); // not the full-screen view: nothing
    QList<StageWidget::Navigate> got;
    for (const auto& args : spy)
        got << args.at(0).value<StageWidget::Navigate>();
    using N = StageWidget::Navigate;
    EXPECT_EQ(got, (QList<N>{N::Up, N::Down, N::Left, N::Right, N::Activate, N::Activate}));
    EXPECT_EQ(leave.count(), 0);
}

TEST(StageWidgetTest, PictureFitsCentredAtItsAspect)
{
    struct Case { QSize display; QRect area; QRect expected; };
    const Case cases[] = {
        {{768, 576}, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {{1024, 576}, {0, 0, 800, 600}, {0, 75, 800, 450}},
        {{768, 576}, {0, 0, 1000, 600}, {100, 0, 800, 600}},
        {{768, 576}, {0, 0, 0, 0}, {}},
        {{}, {0, 0, 800, 600}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StageWidget::FitPicture(c.display, c.area), c.expected) << c.display.width() << "x" << c.area.width();
}

} // namespace

namespace {

TEST_F(VlcPlayerTest, TheFrameOnScreenIsEstimatedWithinTwoFramesWhilePlaying)
{
    // From the title's start (the pictures are counted), after a seek and
    // after a skip back (libVLC's time with the lead learnt meanwhile).
    struct Case {
        const char* name;
        std::function<void(VlcPlayer&)> move;
    };
    const Case cases[] = {
        {"from the start", [](VlcPlayer&) {}},
        {"after a seek", [](VlcPlayer& p) { p.SetPlayPosition(0.5f); }},
        {"after a skip back", [](VlcPlayer& p) { p.SkipSeconds(-3); }},
    };
    Play(Fixture("movie.iso"));
    Pump(1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.move(player);
        Pump(1200);
        // Sampled as the movie timer would, every 10 ms.
        QList<int> offsets;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            const framelift::DecodedFrame frame = player.CurrentFrame();
            ASSERT_TRUE(frame.image);
            const int onScreen = DecodeFrameNumber(*frame.image);
            ASSERT_GE(onScreen, 0);
            offsets << int(frame.info.frame - onScreen);
            EXPECT_EQ(frame.info.title, 1);
            // Chapters start every 5 s; the chapter is the one of the frame named.
            EXPECT_EQ(frame.info.chapter, 1 + frame.info.frame / 125) << frame.info.frame;
            EXPECT_FALSE(frame.info.exact);
            EXPECT_EQ(frame.info.timecode, framelift::FormatTimecode(frame.info.frame, framelift::kPalRate));
            EXPECT_EQ(frame.displaySize, QSize(768, 576));
            // The time label and the bar's position say the time of the
            // picture on screen (libVLC's clock runs a little ahead of it).
            const double onScreenS = onScreen / 25.0;
            EXPECT_NEAR(player.ElapsedSeconds(), onScreenS, 1.6) << "frame on screen " << onScreen;
            EXPECT_NEAR(player.PlayPosition() * player.TotalSeconds(), onScreenS, 1.6) << "frame on screen " << onScreen;
            Pump(10);
        }
        ASSERT_GT(offsets.size(), 50);
        std::sort(offsets.begin(), offsets.end());
        std::printf("%s: estimate minus frame on screen from %d to %d, median %d, %lld samples\n", c.name,
                    offsets.first(), offsets.last(), offsets[offsets.size() / 2], qlonglong(offsets.size()));
        EXPECT_LE(std::abs(offsets[offsets.size() / 2]), 1);
        EXPECT_GE(offsets.first(), -2);
        EXPECT_LE(offsets.last(), 2);
    }
}

} // namespace

namespace {

TEST(StageWidgetTest, ANoticeShowsOverThePictureAndGoes)
{
    StageWidget stage;
    stage.resize(400, 300);
    auto frame = std::make_shared<QImage>(720, 576, QImage::Format_RGB32);
    frame->fill(QColor(200, 200, 200));
    stage.setFrame(frame, QSize(768, 576));
    const QImage before = stage.grab().toImage();
    stage.showNotice("IMG_00042.png", 150);
    EXPECT_EQ(stage.notice(), "IMG_00042.png");
    const QImage shown = stage.grab().toImage();
    // The dark band sits at the bottom left of the picture; the rest is untouched.
    const QRect picture = stage.pictureRect();
    const QPoint inBand = picture.bottomLeft() + QPoint(4, -stage.fontMetrics().height() / 2 - 2);
    EXPECT_LT(qGray(shown.pixel(inBand)), 120);
    EXPECT_EQ(shown.pixel(picture.center()), before.pixel(picture.center()));
    EXPECT_EQ(shown.pixel(picture.topRight() + QPoint(-3, 3)), before.pixel(picture.topRight() + QPoint(-3, 3)));
    ASSERT_TRUE(framelift::test::WaitFor([&] { return stage.notice().isEmpty(); }, 3000));
    EXPECT_EQ(stage.grab().toImage(), before) << "gone after its time";

    stage.showNotice("stays", 0);
    framelift::test::Pump(300);
    EXPECT_EQ(stage.notice(), "stays") << "no time: it stays until replaced";
}

TEST(CommandThreadTest, RunsInOrderAndDropsWhatIsQueuedWhenItGoes)
{
    std::vector<int> ran;
    auto released = std::make_shared<int>(0);
    std::optional<framelift::CommandThread> commands;
    commands.emplace();
    for (int i = 0; i < 5; ++i)
        commands->Post([&ran, i] { ran.push_back(i); });
    ASSERT_TRUE(commands->WaitUntilIdle(5000));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));

    // One command under way and two queued behind it when the thread goes:
    // the first finishes, the others never run, and what they hold is let go.
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    commands->Post([&] {
        started = true;
        QThread::msleep(200);
        finished = true;
    });
    for (int i = 0; i < 2; ++i) {
        const std::shared_ptr<int> held(new int(0), [released](int* p) {
            ++*released;
            delete p;
        });
        commands->Post([&ran, held] { ran.push_back(99); });
    }
    ASSERT_TRUE(WaitFor([&] { return started.load(); }, 5000));
    EXPECT_EQ(*released, 0);
    commands.reset(); // joins
    EXPECT_TRUE(finished);
    EXPECT_EQ(*released, 2);
    EXPECT_EQ(ran.size(), 5u);
}

} // namespace
