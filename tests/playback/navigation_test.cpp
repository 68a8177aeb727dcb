// Moving around a disc with the real player on the authored test discs,
// whose every frame carries its number: the paused picture made exact,
// steps both ways (from the history and past it), playing on from the frame
// on screen, Go To, chapters and titles, tracks, and deinterlacing. Every
// landing is checked by the number in the pixels on the stage, in what a
// capture saves, and in the saved image's metadata.
#include "combing.h"
#include "framecode.h"
#include "subtitledisc.h"
#include "tempfolder.h"
#include "waitfor.h"

#include "capture/imagemetadata.h"
#include "disc/timecode.h"
#include "playback/vlcplayer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::Combing;
using framelift::test::DecodeFrameNumber;
using framelift::test::Pump;
using framelift::test::TempFolder;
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

// Coded 720x576 pixels of the navigation disc's subtitle: a yellow box.
bool ShowsSubtitle(const QImage& image)
{
    const double sx = image.width() / 720.0, sy = image.height() / 576.0;
    const QColor c = image.pixelColor(int(580 * sx), int(470 * sy));
    return c.red() > 180 && c.green() > 180 && c.blue() < 100;
}

class NavigationTest : public ::testing::Test {
protected:
    NavigationTest() : player({QStringLiteral("--aout=adummy")}) {}

    // Plays a disc with snapshots going into a temporary folder.
    void Play(const QString& disc)
    {
        const QStringList options = {"snapshot-prefix=shot", "snapshot-path=" + shots.path(), "snapshot-format=PNG",
                                     "snapshot-sequential", "no-snapshot-preview"};
        player.AddMediaItem(QStringLiteral("dvd://") + Fixture(disc), options, 2, 0);
        player.StartPlayback();
        ASSERT_TRUE(WaitFor([&] { return player.IsPlaying() && Code(player.currentFrame()) >= 0; }));
    }

    StageWidget* stage() { return static_cast<StageWidget*>(player.stageWidget()); }

    // Waits until the paused player shows an exact frame, nothing under way.
    ::testing::AssertionResult Settled()
    {
        const bool done = WaitFor([&] {
            return player.pausedFrame().state() == PausedFrame::State::Shown && !player.pausedFrame().Busy()
                   && player.ExactFrame().exact && Code(stage()->frame()) == player.ExactFrame().frame + codeOffset;
        }, 10000);
        if (!done)
            return ::testing::AssertionFailure() << "no exact frame on screen; the stage shows "
                                                 << Code(stage()->frame()) << ", the player names "
                                                 << player.ExactFrame().frame;
        return ::testing::AssertionSuccess();
    }

    // The frame on screen is n: by the player's word, the stage's pixels and
    // what a capture takes.
    void ExpectOnScreen(qint64 n)
    {
        ASSERT_TRUE(Settled());
        EXPECT_EQ(player.ExactFrame().frame, n);
        EXPECT_EQ(Code(stage()->frame()), n + codeOffset);
        const DecodedFrame f = player.CurrentFrame();
        EXPECT_TRUE(f.info.exact);
        EXPECT_EQ(f.info.frame, n);
        EXPECT_EQ(Code(f.image), n + codeOffset);
    }

    // One capture through the player variables; its image and metadata.
    std::pair<QImage, ImageMetadata> Capture()
    {
        const quint64 before = player.imageWriter().written();
        player.SetPlayerVariable("key-snapshot", 83);
        player.SetPlayerVariable("key-pressed", 83);
        EXPECT_TRUE(player.imageWriter().waitForDone(10000));
        EXPECT_EQ(player.imageWriter().written(), before + 1);
        const QString path = shots.file(QStringLiteral("shot%1.png").arg(before + 1, 5, 10, QLatin1Char('0')));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        return {QImage::fromData(bytes), ReadImageMetadata(bytes)};
    }

    void ExpectCaptureOf(qint64 n)
    {
        const auto [image, metadata] = Capture();
        EXPECT_EQ(DecodeFrameNumber(image), n + codeOffset);
        EXPECT_EQ(MetadataValue(metadata, "Framelift Frame"), QString::number(n));
        EXPECT_EQ(MetadataValue(metadata, "Framelift Timecode"), FormatTimecode(n, kPalRate));
    }

    TempFolder shots;
    VlcPlayer player;
    int codeOffset = 0; // what a title's pictures add to their frame number
};

TEST_F(NavigationTest, PausingShowsTheExactFramePlayingGoesOnFromIt)
{
    Play("movie.iso");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Pump(600 + 170 * round);
        player.PausePlayback();
        ASSERT_TRUE(Settled());
        // The picture libVLC rests on is the frame the player names, found by
        // matching it, and the stage now shows the reader's frame of that number.
        const int rested = Code(player.currentFrame());
        const qint64 paused = player.ExactFrame().frame;
        EXPECT_EQ(paused, rested);
        EXPECT_TRUE(player.pausedFrame().lastMatched());
        ExpectOnScreen(paused);
        EXPECT_EQ(player.ExactFrame().chapter, 1 + paused / 125);
        EXPECT_NEAR(player.PlayPosition(), paused / 500.0, 0.001);

        // Playing again: the frame stays until libVLC's pictures get to it,
        // and they are shown from exactly there.
        player.StartPlayback();
        EXPECT_TRUE(player.IsPlaying() || WaitFor([&] { return player.IsPlaying(); }, 2000));
        ASSERT_TRUE(WaitFor([&] { return player.pausedFrame().state() == PausedFrame::State::Off; }, 6000));
        EXPECT_EQ(player.resumedAt(), paused);
        EXPECT_GE(Code(stage()->frame()), paused);
        EXPECT_LE(Code(stage()->frame()), paused + 3);
        // Counting goes on from the frame found: the estimate is the frame on screen.
        Pump(400);
        const DecodedFrame playing = player.CurrentFrame();
        EXPECT_FALSE(playing.info.exact);
        EXPECT_NEAR(playing.info.frame, Code(playing.image), 1);
    }
    // A seek while playing up to the frame on screen: the player's own
    // pictures from there at once.
    player.PausePlayback();
    ASSERT_TRUE(Settled());
    player.StartPlayback();
    ASSERT_EQ(player.pausedFrame().state(), PausedFrame::State::Resuming);
    Pump(300);
    player.SetPlayPosition(0.8f);
    EXPECT_EQ(player.pausedFrame().state(), PausedFrame::State::Off);
    EXPECT_TRUE(WaitFor([&] { return Code(stage()->frame()) >= 380; }, 5000)) << Code(stage()->frame()) << " libvlc " << Code(player.currentFrame()) << " playing " << player.IsPlaying() << " pos " << player.PlayPosition();
    // The same at once, while libVLC is still taking the resume's own seek:
    // the newer move is kept, not lost behind it.
    player.PausePlayback();
    ASSERT_TRUE(Settled());
    ASSERT_GE(player.ExactFrame().frame, 380);
    player.StartPlayback();
    player.SetPlayPosition(0.2f);
    EXPECT_TRUE(WaitFor([&] { const int f = Code(stage()->frame()); return f >= 90 && f < 200; }, 5000))
        << Code(stage()->frame());
    // Two skips at once in that moment: both count, from the frame on screen.
    player.PausePlayback();
    ASSERT_TRUE(Settled());
    const qint64 from = player.ExactFrame().frame;
    ASSERT_LT(from, 250);
    player.StartPlayback();
    player.SkipSeconds(4);
    player.SkipSeconds(4);
    EXPECT_TRUE(WaitFor([&] { const int f = Code(stage()->frame()); return f >= from + 175 && f < from + 300; }, 5000))
        << "from " << from << ", on screen " << Code(stage()->frame());
}

TEST_F(NavigationTest, StepsForwardBackAndPastTheHistoryLandOnTheExactFrame)
{
    Play("movie.iso");
    // A small history (about 24 frames), so a hundred steps back run past it.
    player.SetHistoryBudget(40ll << 20);
    player.SetPlayPosition(0.3f); // frame 150 or so: room for 110 steps back
    Pump(1500);
    player.StepFrame(1); // pauses first, then steps from the paused frame
    ASSERT_TRUE(Settled());
    qint64 at = player.ExactFrame().frame;
    EXPECT_FALSE(player.IsPlaying());
    ExpectCaptureOf(at);

    for (int i = 0; i < 10; ++i) {
        player.StepFrame(1);
        ExpectOnScreen(++at);
    }
    ExpectCaptureOf(at);
    for (int i = 0; i < 10; ++i) {
        // Shown lately: it is in the history, numbered, before the step shows it.
        ASSERT_TRUE(player.history().Contains(1, at - 1)) << at - 1;
        player.StepFrame(-1);
        ExpectOnScreen(--at);
    }
    ExpectCaptureOf(at);
    int pastHistory = 0;
    for (int i = 0; i < 100; ++i) {
        pastHistory += player.history().Contains(1, at - 1) ? 0 : 1;
        player.StepFrame(-1);
        ExpectOnScreen(--at);
    }
    EXPECT_GT(pastHistory, 0) << "some steps went past the history to the reader";
    EXPECT_LE(player.history().bytes(), 40ll << 20);
    ExpectCaptureOf(at);
}

TEST_F(NavigationTest, AHeldKeyNeverBuildsABacklog)
{
    Play("movie.iso");
    player.SetHistoryBudget(0); // every step goes to the reader
    Pump(1500);
    player.PausePlayback();
    ASSERT_TRUE(Settled());
    const qint64 from = player.ExactFrame().frame;
    // Ten presses faster than frames can be read: one is under way, one
    // waits, the rest are dropped.
    for (int i = 0; i < 10; ++i)
        player.StepFrame(1);
    ASSERT_TRUE(Settled());
    Pump(300);
    EXPECT_EQ(player.ExactFrame().frame, from + 2);
    ExpectOnScreen(from + 2);
}

TEST_F(NavigationTest, GoToATimeATimeCodeAndAFrameNumber)
{
    Play("nav.iso");
    const std::optional<TitleInfo> title = player.TitleDetails(1);
    ASSERT_TRUE(title);
    ASSERT_EQ(title->frameCount, 300);
    struct Case {
        const char* text;
        qint64 frame;
    };
    for (const Case& c : {Case{"00:00:05", 125}, Case{"00:00:07.500", 187}, Case{"00:00:09:13", 238},
                          Case{"42", 42}, Case{"299", 299}, Case{"0", 0}}) {
        SCOPED_TRACE(c.text);
        const ParsedPosition p = ParsePosition(c.text, title->rate, title->frameCount);
        ASSERT_TRUE(p.ok());
        ASSERT_EQ(p.frame, c.frame);
        ASSERT_TRUE(player.GoToFrame(1, p.frame));
        ExpectOnScreen(c.frame);
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_EQ(player.ExactFrame().chapter, 1 + c.frame / 100);
        EXPECT_EQ(player.CurrentChapter(), 1 + c.frame / 100);
    }
    ExpectCaptureOf(0);
    // Outside the title, or no such title: refused, and nothing moves.
    EXPECT_FALSE(player.GoToFrame(1, 300));
    EXPECT_FALSE(player.GoToFrame(1, -1));
    EXPECT_FALSE(player.GoToFrame(3, 0));
    Pump(300);
    ExpectOnScreen(0);
}

TEST_F(NavigationTest, EachChapterAndTitleLandsOnItsFirstFrame)
{
    Play("nav.iso");
    ASSERT_EQ(player.Structure().titles.size(), 2);
    // Paused: exactly on the first frame, still paused.
    player.PausePlayback();
    ASSERT_TRUE(Settled());
    for (int chapter : {3, 1, 2}) {
        SCOPED_TRACE(chapter);
        player.ChooseChapter(chapter);
        ExpectOnScreen((chapter - 1) * 100);
        EXPECT_EQ(player.CurrentChapter(), chapter);
        EXPECT_FALSE(player.IsPlaying());
    }
    player.NextChapter();
    ExpectOnScreen(200);
    player.PreviousChapter();
    ExpectOnScreen(100);

    codeOffset = 500; // title 2's pictures carry 500 + their number
    player.ChooseTitle(2);
    ExpectOnScreen(0);
    EXPECT_EQ(player.CurrentTitle(), 2);
    EXPECT_EQ(player.ExactFrame().title, 2);
    ExpectCaptureOf(0);
    // Playing on from another title than libVLC's: it changes title first.
    player.ChooseChapter(1);
    player.StepFrame(1);
    player.StepFrame(1);
    ExpectOnScreen(2);
    player.StartPlayback();
    ASSERT_TRUE(WaitFor([&] { return player.pausedFrame().state() == PausedFrame::State::Off; }, 8000));
    EXPECT_EQ(player.resumedAt(), 2);
    EXPECT_GE(Code(stage()->frame()), 502);
    EXPECT_EQ(player.CurrentTitle(), 2);
    player.PausePlayback();
    ASSERT_TRUE(Settled());
    codeOffset = 0;
    player.ChooseTitle(1);
    ExpectOnScreen(0);

    // Playing: the first picture libVLC shows from there is the first frame
    // (the history keeps every picture shown, in order).
    player.StartPlayback();
    ASSERT_TRUE(WaitFor([&] { return player.pausedFrame().state() == PausedFrame::State::Off; }, 6000));
    Pump(500);
    struct Jump {
        const char* what;
        std::function<void()> go;
        int firstCode;
    };
    const Jump jumps[] = {
        {"chapter 3", [&] { player.ChooseChapter(3); }, 200},
        {"title 2", [&] { player.ChooseTitle(2); }, 500},
        {"title 1", [&] { player.ChooseTitle(1); }, 0},
    };
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.what);
        const quint64 before = player.framesShown();
        j.go();
        ASSERT_TRUE(WaitFor([&] { return player.IsPlaying() && player.framesShown() > before + 15; }, 8000));
        int first = -1;
        for (const ShownPicture& p : player.history().Unnumbered()) {
            const int code = p.shownAs > before ? DecodeFrameNumber(p.thumb) : -1;
            if (code >= j.firstCode && code < j.firstCode + 100) {
                first = code;
                break;
            }
        }
        EXPECT_EQ(first, j.firstCode);
    }
}

TEST_F(NavigationTest, AudioAndSubtitleChoicesReachThePlayer)
{
    Play("nav.iso");
    ASSERT_TRUE(WaitFor([&] { return player.AudioTracks().size() == 2; }, 5000));
    const QList<PlayerTrack> audio = player.AudioTracks();
    EXPECT_EQ(audio[0].language, "en");
    EXPECT_EQ(audio[0].format, "AC-3");
    EXPECT_EQ(audio[0].channels, 2);
    EXPECT_EQ(audio[1].language, "de");
    EXPECT_TRUE(audio[1].format.startsWith("MPEG")) << audio[1].format.toStdString();
    EXPECT_EQ(audio[1].channels, 1);
    for (const PlayerTrack& t : {audio[0], audio[1], audio[0]}) {
        player.ChooseAudio(t.id);
        EXPECT_TRUE(WaitFor([&] { return player.CurrentAudio() == t.id; }, 3000)) << t.id;
    }

    const QList<PlayerTrack> subtitles = player.Subtitles();
    ASSERT_EQ(subtitles.size(), 1);
    EXPECT_EQ(subtitles[0].language, "en");
    EXPECT_EQ(player.CurrentSubtitle(), -1) << "not forced: off until chosen";
    EXPECT_FALSE(ShowsSubtitle(Capture().first));
    player.ChooseSubtitle(subtitles[0].id);
    // Each clip's subtitle starts with the clip: it shows from the next one on.
    ASSERT_TRUE(WaitFor([&] { const auto f = player.currentFrame(); return f && ShowsSubtitle(*f); }, 6000));
    EXPECT_EQ(player.CurrentSubtitle(), subtitles[0].id);
    EXPECT_TRUE(ShowsSubtitle(Capture().first)) << "a capture while playing shows what libVLC shows";
    // Paused under a subtitle, the picture is found among the reader's
    // frames (which carry it too), and playing goes on from it.
    player.PausePlayback();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(player.pausedFrame().lastMatched());
    EXPECT_EQ(player.ExactFrame().frame, Code(player.currentFrame()));
    const qint64 paused = player.ExactFrame().frame;
    player.StartPlayback();
    ASSERT_TRUE(WaitFor([&] { return player.pausedFrame().state() == PausedFrame::State::Off; }, 6000));
    EXPECT_EQ(player.resumedAt(), paused);
    player.ChooseSubtitle(-1);
    ASSERT_TRUE(WaitFor([&] { const auto f = player.currentFrame(); return f && !ShowsSubtitle(*f); }, 5000));
    EXPECT_EQ(player.CurrentSubtitle(), -1);
    EXPECT_FALSE(ShowsSubtitle(Capture().first));
}

TEST_F(NavigationTest, AnglesAndDiscMenusFollowTheDisc)
{
    Play("nav.iso");
    // One angle, and no menus on this disc: nothing to choose.
    EXPECT_EQ(player.AngleCount(), 1);
    EXPECT_EQ(player.CurrentAngle(), 1);
    EXPECT_FALSE(player.HasDiscMenu(DiscMenu::Title));
    EXPECT_FALSE(player.HasDiscMenu(DiscMenu::Root));
    player.ShowDiscMenu(DiscMenu::Title); // a menu the disc lacks: nothing happens
    Pump(500);
    EXPECT_EQ(player.CurrentTitle(), 1);
    player.StopPlayback();
    player.ClearItems();

    // The menu disc has a title menu and no root menu, and starts in it:
    // no title there, nor a chapter of one.
    Play("menu.iso");
    EXPECT_TRUE(player.HasDiscMenu(DiscMenu::Title));
    EXPECT_FALSE(player.HasDiscMenu(DiscMenu::Root));
    EXPECT_EQ(Code(player.currentFrame()), 1000);
    EXPECT_EQ(player.CurrentTitle(), 0);
    EXPECT_EQ(player.CurrentChapter(), 0);
    // From early in title 2 (frames 500-599, 4 s) it goes back to the menu.
    // Title 2's own pictures first: the menu's picture (1000) is still on
    // screen for a moment after the title is chosen.
    player.ChooseTitle(2);
    ASSERT_TRUE(WaitFor([&] {
        const int code = Code(player.currentFrame());
        return code >= 500 && code < 540 && player.CurrentTitle() == 2;
    }, 8000));
    player.ShowDiscMenu(DiscMenu::Title);
    // The title state follows the pictures: 2 while title 2's show, 0 (and
    // no chapter) from the menu's first picture on. The menu comes because
    // it was asked for: the title does not play on to its end, after which
    // the disc goes back to its menu by itself.
    int lastOfTitle = -1;
    int titleInTitle = 2;
    int titleAtMenu = -1, chapterAtMenu = -1;
    ASSERT_TRUE(WaitFor([&] {
        const int code = Code(player.currentFrame());
        const int title = player.CurrentTitle();
        if (code >= 500 && code < 600) {
            lastOfTitle = code;
            if (title != 2)
                titleInTitle = title;
        }
        if (code != 1000)
            return false;
        titleAtMenu = title;
        chapterAtMenu = player.CurrentChapter();
        return true;
    }, 8000)) << "the menu's picture";
    EXPECT_EQ(titleAtMenu, 0);
    EXPECT_EQ(chapterAtMenu, 0);
    EXPECT_EQ(titleInTitle, 2) << "a title's picture with the menu's title state";
    EXPECT_LT(lastOfTitle, 580) << "the title played to its end: the menu was never called";
    Pump(300);
    EXPECT_EQ(player.CurrentTitle(), 0);
    EXPECT_EQ(player.CurrentChapter(), 0);
    // Paused in the menu there is no frame of a title to name; choosing a
    // title lands on its first frame, and playing goes on from there.
    player.PausePlayback();
    Pump(300);
    EXPECT_FALSE(player.ExactFrame().exact);
    player.ChooseTitle(1);
    ExpectOnScreen(0);
    player.StartPlayback();
    ASSERT_TRUE(WaitFor([&] { return player.pausedFrame().state() == PausedFrame::State::Off; }, 8000));
    // From the title's first frame; libVLC, late on a loaded machine, may
    // drop its first pictures, as when playing on from any exact frame.
    EXPECT_GE(player.resumedAt(), 0);
    EXPECT_LE(player.resumedAt(), 3);
    EXPECT_EQ(player.CurrentTitle(), 1);
}

TEST_F(NavigationTest, DeinterlaceOffCombsYadifAndAutomaticDoNot)
{
    // The player's pictures while playing and the exact paused frame, in
    // each mode: Automatic as libVLC starts, then Off, Yadif, and Automatic
    // again after them.
    struct Case {
        DeinterlaceMode mode;
        bool combed;
    };
    const Case cases[] = {{DeinterlaceMode::Auto, false}, {DeinterlaceMode::Off, true},
                          {DeinterlaceMode::Yadif, false}, {DeinterlaceMode::Auto, false}};
    double off = 0;
    std::vector<std::pair<double, double>> measured;
    for (const Case& c : cases) {
        SCOPED_TRACE(DeinterlaceName(c.mode).toStdString());
        player.SetDeinterlace(c.mode);
        EXPECT_EQ(player.Deinterlace(), c.mode);
        const quint64 shownBefore = player.framesDisplayed();
        Play("interlaced.iso");
        Pump(800);
        // A slow machine may not have shown the mode's first pictures yet;
        // the picture kept from the run before is not one of this mode.
        ASSERT_TRUE(WaitFor([&] { return player.framesDisplayed() > shownBefore + 2 && player.currentFrame() != nullptr; }));
        // Several pictures in a row: a deinterlacer that keeps starting over
        // lets every other one through combed.
        double least = Combing(*player.currentFrame()), most = least;
        for (int i = 0; i < 6; ++i) {
            const quint64 shown = player.framesDisplayed();
            ASSERT_TRUE(WaitFor([&] { return player.framesDisplayed() > shown; }, 4000));
            const double combing = Combing(*player.currentFrame());
            least = std::min(least, combing);
            most = std::max(most, combing);
        }
        const double playing = c.combed ? least : most;
        player.PausePlayback();
        ASSERT_TRUE(Settled());
        const double still = Combing(*player.CurrentFrame().image);
        ExpectCaptureOf(player.ExactFrame().frame);
        measured.push_back({playing, still});
        if (c.mode == DeinterlaceMode::Off)
            off = std::min(playing, still);
        player.StopPlayback();
        player.ClearItems();
    }
    ASSERT_GT(off, 20.0) << "woven frames of the interlaced disc are combed";
    for (size_t i = 0; i < measured.size(); ++i) {
        SCOPED_TRACE(DeinterlaceName(cases[i].mode).toStdString());
        std::printf("%s: combing %.1f playing, %.1f paused\n", qPrintable(DeinterlaceName(cases[i].mode)),
                    measured[i].first, measured[i].second);
        if (cases[i].combed)
            continue;
        EXPECT_LT(measured[i].first, off / 3);
        EXPECT_LT(measured[i].second, off / 3);
    }
}

TEST_F(NavigationTest, AnNtscDiscWithOpenGopsIsExactToo)
{
    // 29.97 frames a second, B pictures before each GOP's I picture.
    Play("ntsc.iso");
    Pump(1500);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Pump(900);
        player.PausePlayback();
        ASSERT_TRUE(Settled());
        const qint64 at = player.ExactFrame().frame;
        EXPECT_EQ(at, Code(player.currentFrame()));
        EXPECT_TRUE(player.pausedFrame().lastMatched());
        EXPECT_EQ(player.ExactFrame().timecode, FormatTimecode(at, kNtscRate));
        for (int i = 1; i <= 20; ++i) {
            player.StepFrame(-1);
            ExpectOnScreen(at - i);
        }
        player.StartPlayback();
        ASSERT_TRUE(WaitFor([&] { return player.pausedFrame().state() == PausedFrame::State::Off; }, 6000));
        EXPECT_EQ(player.resumedAt(), at - 20);
    }
}

} // namespace

// subs.iso (make-subtitle-disc): with its subtitle track shown, the paused
// exact picture and a capture of it carry the subtitle exactly as it covers
// the frame, and the capture names the stream; with stills without
// subtitles, or with the track off, they carry none.
TEST_F(NavigationTest, PausedStillsCarryTheSubtitleShown)
{
    Play("subs.iso");
    ASSERT_TRUE(WaitFor([&] { return player.Subtitles().size() == 1; }, 10000)) << "the stream is found as it plays";
    player.ChooseSubtitle(player.Subtitles()[0].id);
    ASSERT_TRUE(WaitFor([&] { return player.CurrentSubtitle() == player.Subtitles()[0].id; }, 5000));
    EXPECT_EQ(player.StillSubtitleStream(), 0);

    const auto expectStill = [&](qint64 frame, bool burnt) {
        SCOPED_TRACE(QStringLiteral("frame %1, burnt %2").arg(frame).arg(burnt).toStdString());
        ASSERT_TRUE(player.GoToFrame(1, frame));
        ExpectOnScreen(frame);
        ASSERT_TRUE(WaitFor([&] {
            const DecodedFrame f = player.CurrentFrame();
            return f.image && f.info.frame == frame && (f.info.subtitles == "1 (fr)") == burnt;
        }, 10000)) << "the frame read with the choice";
        const DecodedFrame f = player.CurrentFrame();
        EXPECT_EQ(framelift::test::CheckSubtitleBoxes(*f.image, frame, burnt).toStdString(), "");
        EXPECT_EQ(framelift::test::CheckSubtitleBoxes(stage()->frame() ? *stage()->frame() : QImage(), frame, burnt)
                      .toStdString(),
                  "")
            << "on the stage";
        const auto [image, metadata] = Capture();
        EXPECT_EQ(DecodeFrameNumber(image), frame);
        EXPECT_EQ(framelift::test::CheckSubtitleBoxes(image, frame, burnt).toStdString(), "") << "in the capture";
        EXPECT_EQ(MetadataValue(metadata, "Framelift Subtitles").toStdString(), burnt ? "1 (fr)" : "");
    };
    // Inside both subtitles, and outside them (where nothing is burnt: the
    // stream is still named, no box drawn).
    for (const qint64 n : {30, 80, 60, 49}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(player.GoToFrame(1, n));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(framelift::test::CheckSubtitleBoxes(*player.CurrentFrame().image, n).toStdString(), "");
    }
    expectStill(40, true);
    expectStill(60, true); // no box there, but the stream is burnt in

    // Stills without subtitles: the frame on screen is read again without.
    player.SetStillSubtitles(false);
    EXPECT_EQ(player.StillSubtitleStream(), -1);
    expectStill(40, false);
    player.SetStillSubtitles(true);
    expectStill(84, true);
    // The track switched off: nothing to carry.
    player.ChooseSubtitle(-1);
    expectStill(30, false);
}
