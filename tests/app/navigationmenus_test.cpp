// The window's navigation controls over a recording player: the Playback
// menu built from the disc and marked with the current choices, the frame
// steps from keys, buttons and menu, Go To with bad input, the deinterlace
// mode kept in Preferences.ini, and the frame label beside the time label.
#include "fakenavigation.h"
#include "recordingui.h"
#include "tempfolder.h"

#include "app/framelabel.h"
#include "app/gotodialog.h"
#include "app/mainform.h"
#include "app/navigationmenus.h"
#include "settings/languagekeys.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace framelift;
using namespace framelift::test;

namespace {

// Reads the English pack from the source tree. If the file cannot be opened it returns an empty
// QByteArray, so the window then starts with an empty pack and does not fail here.
QByteArray englishPack()
{
    QFile f(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Lang/English.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A MainForm in a portable temporary folder, driven over FakeNavigationPlayer. The form takes
// ownership of the player through its unique_ptr, so the raw player pointer stays usable only
// while form lives.
struct Window {
    TempFolder folder;
    RecordingUi recorder;
    Settings settings;
    FakeNavigationPlayer* player = new FakeNavigationPlayer;
    std::unique_ptr<MainForm> form;
    NavigationMenus* nav = nullptr;

    // Preferences.ini is written only for a non-null text. The default {} leaves the folder
    // without the file, while an empty but non-null text would still create it.
    explicit Window(const QByteArray& preferences = {})
    {
        // Portable paths under the temporary folder, so the language pack and Preferences.ini are
        // read from and written to it.
        settings.Paths = ProgramPaths::Portable(folder.path());
        folder.write("Lang/English.ini", englishPack());
        if (!preferences.isNull())
            folder.write("Preferences.ini", preferences);
        // Set before the form is built, so Load already sees the navigation disc.
        player->structure = NavigationDisc();
        form = std::make_unique<MainForm>(settings, std::unique_ptr<Player>(player));
        form->Load();
        nav = form->navigation;
        // Keeps the calls Load made, such as SetDeinterlace(auto), then empties the list so each
        // test compares only the calls its own actions cause.
        startCalls = player->navCalls; // what the start-up handed to the player
        player->navCalls.clear();
    }
    QStringList startCalls;
    // Looks the key up in the loaded pack, so expectations such as T("206") follow whatever text
    // the pack holds.
    QString T(const char* key) const { return form->lang().Text(key); }
    // A disc plays: the media controls are on.
    void play()
    {
        // MovieTick and Refresh are called by hand so the transport and the navigation controls
        // pick up the loaded disc without waiting for a timer.
        player->load(0.4f, true, 4, 12);
        form->transport().MovieTick();
        nav->Refresh();
    }
    // Every action of the menu in order; a separator would show up as an empty text.
    static QStringList texts(QMenu* menu)
    {
        QStringList t;
        for (QAction* a : menu->actions())
            t << a->text();
        return t;
    }
    // Only the checked actions' texts; an empty list when nothing is marked, as inside a disc's
    // own menu.
    static QStringList checked(QMenu* menu)
    {
        QStringList t;
        for (QAction* a : menu->actions())
            if (a->isChecked())
                t << a->text();
        return t;
    }
    // The index counts actions from zero, while the calls it causes count titles and chapters from
    // one.
    static void trigger(QMenu* menu, int index) { menu->actions().at(index)->trigger(); }
};

TEST(NavigationMenus, TheMenusAreBuiltFromTheDiscAndMarkTheCurrentChoice)
{
    Window w;
    // Chapter 2 of title 1, so "Chapter 2 (00:00:04)" should be the marked item and both chapter
    // commands have somewhere to go.
    w.player->chapter = 2;
    w.player->audio = {{0xbd80, "en", "AC-3", 2, "Track 1"}, {0xc0, "de", "MPEG", 1, "Track 2"}};
    // Selects the second stream, so "2: German (MPEG 1.0)" is the one checked.
    w.player->audioId = 0xc0;
    w.player->subtitles = {{0xbd20, "en", "", 0, "Track 1"}};
    w.player->titleMenu = true;
    w.play();
    // Rebuild is called after play so the menus are made from the streams and flags set above.
    w.nav->Rebuild();
    NavigationMenus& n = *w.nav;

    struct Expect {
        QMenu* menu;
        QStringList texts;
        QStringList checked;
    };
    // The subtitle menu gets one extra item ahead of the streams, the pack's text for key 188. It
    // is the marked item here, and triggering it sends ChooseSubtitle(-1).
    const Expect expected[] = {
        {n.titleMenu, {"Title 1 (00:00:12)", "Title 2 (00:00:06)"}, {"Title 1 (00:00:12)"}},
        {n.chapterMenu, {"Chapter 1 (00:00:00)", "Chapter 2 (00:00:04)", "Chapter 3 (00:00:08)"}, {"Chapter 2 (00:00:04)"}},
        {n.audioMenu, {"1: English (AC-3 2.0)", "2: German (MPEG 1.0)"}, {"2: German (MPEG 1.0)"}},
        {n.subtitleMenu, {w.T("188"), "1: English"}, {w.T("188")}},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.menu->title().toStdString());
        EXPECT_EQ(Window::texts(e.menu), e.texts);
        EXPECT_EQ(Window::checked(e.menu), e.checked);
    }
    // One angle: no choice to offer. The disc has a title menu, no root menu.
    EXPECT_FALSE(n.angleMenu->menuAction()->isVisible());
    EXPECT_TRUE(n.titleMenuCommand->isEnabled());
    EXPECT_FALSE(n.rootMenuCommand->isEnabled());
    EXPECT_TRUE(n.previousChapterCommand->isEnabled());
    EXPECT_TRUE(n.nextChapterCommand->isEnabled());

    // Each item acts through the player's navigation.
    Window::trigger(n.titleMenu, 1);
    Window::trigger(n.chapterMenu, 2);
    Window::trigger(n.audioMenu, 0);
    Window::trigger(n.subtitleMenu, 1);
    Window::trigger(n.subtitleMenu, 0);
    n.titleMenuCommand->trigger();
    n.previousChapterCommand->trigger();
    n.nextChapterCommand->trigger();
    // Compared as a whole list, so both the order and the count of calls must match.
    EXPECT_EQ(w.player->navCalls, (QStringList{"ChooseTitle(2)", "ChooseChapter(3)", "ChooseAudio(48512)",
                                               "ChooseSubtitle(48416)", "ChooseSubtitle(-1)", "ShowDiscMenu(Title)",
                                               "PreviousChapter", "NextChapter"}));
}

TEST(NavigationMenus, TheListsFollowTheTitleAndOnlyManyAnglesOfferAChoice)
{
    Window w;
    w.play();
    EXPECT_EQ(Window::texts(w.nav->chapterMenu).size(), 3);
    // The player moves on to title 2 (its one chapter, three angles): the
    // next tick builds the lists again, without the menu being opened.
    w.player->title = 2;
    w.player->chapter = 1;
    w.player->angles = 3;
    w.player->angle = 2;
    // Refresh alone must rebuild the lists; no Rebuild call and no opening of the menu happen
    // here.
    w.nav->Refresh();
    EXPECT_EQ(Window::texts(w.nav->chapterMenu), QStringList{"Chapter 1 (00:00:00)"});
    EXPECT_EQ(Window::checked(w.nav->titleMenu), QStringList{"Title 2 (00:00:06)"});
    // Title 2 has a single chapter, so neither chapter command has anywhere to go.
    EXPECT_FALSE(w.nav->previousChapterCommand->isEnabled());
    EXPECT_FALSE(w.nav->nextChapterCommand->isEnabled());
    EXPECT_TRUE(w.nav->angleMenu->menuAction()->isVisible());
    EXPECT_EQ(Window::texts(w.nav->angleMenu), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Window::checked(w.nav->angleMenu), QStringList{"2"});
    Window::trigger(w.nav->angleMenu, 2);
    EXPECT_EQ(w.player->navCalls, QStringList{"ChooseAngle(3)"});
    // Playing on into another chapter marks it, and the chapter keys follow.
    w.player->title = 1;
    // Back on title 1 but still at chapter 1: there is no previous chapter.
    w.nav->Refresh();
    EXPECT_FALSE(w.nav->previousChapterCommand->isEnabled());
    w.player->chapter = 3;
    w.nav->Refresh();
    EXPECT_EQ(Window::checked(w.nav->chapterMenu), QStringList{"Chapter 3 (00:00:08)"});
    EXPECT_TRUE(w.nav->previousChapterCommand->isEnabled());
    // Chapter 3 is the last of title 1's three, so only Previous stays on.
    EXPECT_FALSE(w.nav->nextChapterCommand->isEnabled());
    // In a disc's own menu there is no frame to go to, and no title nor
    // chapter is marked.
    w.player->title = 0;
    // Title 0 stands for the disc's own menu here.
    w.nav->Refresh();
    EXPECT_FALSE(w.nav->goToCommand->isEnabled());
    EXPECT_TRUE(Window::checked(w.nav->titleMenu).isEmpty());
    EXPECT_EQ(Window::texts(w.nav->titleMenu).size(), 2) << "the titles stay to choose from";
    EXPECT_TRUE(Window::texts(w.nav->chapterMenu).isEmpty());
    EXPECT_FALSE(w.nav->previousChapterCommand->isEnabled());
    EXPECT_FALSE(w.nav->nextChapterCommand->isEnabled());
}

TEST(NavigationMenus, StepsComeFromKeysButtonsAndMenuOnlyWhileADiscPlays)
{
    Window w;
    // The window is shown and exposed so that key clicks reach the focused stage.
    w.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
    QWidget* stage = w.form->stage;
    stage->setFocus();
    // Nothing plays: the controls are off and the keys do nothing.
    EXPECT_FALSE(w.nav->previousFrameButton->isEnabled());
    EXPECT_FALSE(w.nav->playbackMenu->isEnabled());
    QTest::keyClick(stage, Qt::Key_Period);
    w.nav->nextFrameCommand->trigger();
    // Before play both the key and the menu command are ignored, and the fake player records no
    // call.
    EXPECT_TRUE(w.player->navCalls.isEmpty());

    w.player->chapter = 2; // both chapter keys have somewhere to go
    w.play();
    EXPECT_TRUE(w.nav->previousFrameButton->isEnabled());
    EXPECT_TRUE(w.nav->nextFrameButton->isEnabled());
    EXPECT_TRUE(w.nav->playbackMenu->isEnabled());
    // A QRect of width 49 at x 240 has its right edge at 288, so the two buttons share column 288.
    EXPECT_EQ(w.nav->previousFrameButton->geometry(), QRect(240, 0, 49, 38));
    EXPECT_EQ(w.nav->nextFrameButton->geometry(), QRect(288, 0, 49, 38));
    QTest::keyClick(stage, Qt::Key_Period);
    QTest::keyClick(stage, Qt::Key_Comma);
    QTest::keyClick(stage, Qt::Key_PageDown);
    QTest::keyClick(stage, Qt::Key_PageUp);
    w.nav->nextFrameButton->click();
    w.nav->previousFrameButton->click();
    w.nav->previousFrameCommand->trigger();
    // Period steps +1, Comma steps −1, PageDown goes to the next chapter and PageUp to the
    // previous one. Then come the two buttons and the menu command, in that order.
    EXPECT_EQ(w.player->navCalls, (QStringList{"StepFrame(1)", "StepFrame(-1)", "NextChapter", "PreviousChapter",
                                               "StepFrame(1)", "StepFrame(-1)", "StepFrame(-1)"}));
    EXPECT_EQ(w.nav->goToCommand->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    // Held down, a button steps on by itself, like a held key.
    EXPECT_TRUE(w.nav->nextFrameButton->autoRepeat());

    // Their tips go to the window's tip line.
    for (QToolButton* b : {w.nav->previousFrameButton, w.nav->nextFrameButton}) {
        // A plain move at (3,3) inside each button, with no button pressed, is enough to put its
        // tip into the window's tip line.
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), b->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(b, &move);
        EXPECT_EQ(w.form->toolTips->text(), b == w.nav->previousFrameButton ? "Previous Frame" : "Next Frame");
    }
}

TEST(NavigationMenus, GoToSaysWhatItCannotTakeAndMovesNothing)
{
    Window w;
    w.play();
    struct Try {
        const char* text;
        QString problem;
    };
    // The first four rows do not parse: one is empty, one is words, one has 61 minutes and one has
    // frame 25. The last two parse but point past frame 299: 12 s at 25 frames a second is frame
    // 300.
    const Try bad[] = {
        {"", w.T("206")},
        {"five seconds", w.T("206")},
        {"00:61:00", w.T("206")},
        {"00:00:05:25", w.T("206")}, // PAL counts 25 frames a second: 0 to 24
        {"00:00:12", "Title 1 ends with frame 299 (00:00:11:24)."},
        {"300", "Title 1 ends with frame 299 (00:00:11:24)."},
    };
    QStringList shown;
    // Stands in for the modal run. Each bad OK leaves the result Rejected with the dialog still
    // open, and the lambda returns the result of the last click.
    w.recorder.onExec = [&](QDialog& d) {
        auto& dialog = static_cast<GoToDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), w.T("204"));
        EXPECT_EQ(dialog.promptLabel->text(), w.T("205"));
        for (const Try& t : bad) {
            dialog.positionEdit->setText(t.text);
            dialog.OKButton->click();
            EXPECT_EQ(dialog.result(), int(QDialog::Rejected)) << t.text << ": the dialog stays open";
            shown << dialog.problemLabel->text();
        }
        // The surrounding spaces are ignored: 5 s × 25 + 10 gives frame 135 of title 1.
        dialog.positionEdit->setText(" 00:00:05:10 ");
        dialog.OKButton->click();
        return dialog.result();
    };
    w.nav->goToCommand->trigger();
    // value(i) gives an empty string when fewer problems were shown, so a missing one fails its
    // own row rather than reading past the list.
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_EQ(shown.value(int(i)), bad[i].problem) << bad[i].text;
    EXPECT_EQ(w.player->navCalls, QStringList{"GoToFrame(1,135)"});

    // Cancelled: nothing moves. A new opening starts empty.
    w.player->navCalls.clear();
    // A second opening must start with an empty field and no problem text, and Cancel must leave
    // the player untouched.
    w.recorder.onExec = [&](QDialog& d) {
        auto& dialog = static_cast<GoToDialog&>(d);
        EXPECT_TRUE(dialog.positionEdit->text().isEmpty());
        EXPECT_TRUE(dialog.problemLabel->text().isEmpty());
        dialog.positionEdit->setText("42");
        dialog.CancelButton->click();
        return dialog.result();
    };
    w.nav->goToCommand->trigger();
    EXPECT_TRUE(w.player->navCalls.isEmpty());
}

TEST(NavigationMenus, TheDeinterlaceModeIsSavedAtOnceAndComesBackAtStart)
{
    TempFolder shared;
    {
        // Other sections and a comment line must survive the save untouched.
        Window w("[Playback]\r\nHistoryMB=64\r\n; mine\r\n[Later]\r\nKey=1\r\n");
        // 64 MB from HistoryMB, in bytes: 64 << 20 is 67108864.
        EXPECT_EQ(w.player->historyBudget, 64ll << 20);
        EXPECT_EQ(w.startCalls, QStringList{"SetDeinterlace(auto)"});
        EXPECT_TRUE(w.nav->deinterlaceModes[1]->isChecked()) << "Automatic, the default";
        QStringList names;
        for (QAction* a : w.nav->deinterlaceModes)
            names << a->text();
        EXPECT_EQ(names, (QStringList{"&Off", "&Automatic", "Bl&end", "Bo&b", "&Linear", "&Yadif", "Yadif (&2x)", "&Film"}));

        w.nav->deinterlaceModes[5]->trigger();
        EXPECT_EQ(w.player->navCalls.last(), "SetDeinterlace(yadif)");
        // The existing text is kept byte for byte, and the new section follows after a blank line.
        EXPECT_EQ(w.folder.read("Preferences.ini"),
                  "[Playback]\r\nHistoryMB=64\r\n; mine\r\n[Later]\r\nKey=1\r\n\r\n[Video]\r\nDeinterlace=yadif\r\n");
        EXPECT_TRUE(w.recorder.messages.isEmpty());
        // Copied out because w's folder goes away at the end of this scope.
        shared.write("Preferences.ini", w.folder.read("Preferences.ini"));
    }
    Window again(shared.read("Preferences.ini"));
    EXPECT_EQ(again.startCalls, QStringList{"SetDeinterlace(yadif)"});
    EXPECT_TRUE(again.nav->deinterlaceModes[5]->isChecked());

    // A file that cannot be written: the mode still changes, and the user is told once.
    QFile::remove(again.folder.file("Preferences.ini"));
    // A directory of the same name makes the save fail, while the file's name still appears in the
    // message.
    QDir().mkdir(again.folder.file("Preferences.ini"));
    again.nav->deinterlaceModes[0]->trigger();
    EXPECT_EQ(again.player->navCalls.last(), "SetDeinterlace(off)");
    ASSERT_EQ(again.recorder.messages.size(), 1);
    EXPECT_TRUE(again.recorder.messages[0].text.startsWith(again.T("209"))) << again.recorder.messages[0].text.toStdString();
    EXPECT_TRUE(again.recorder.messages[0].text.contains("Preferences.ini"));
}

TEST(NavigationMenus, CropBlackBarsIsSavedAtOnceAndComesBackAtStart)
{
    TempFolder shared;
    {
        Window w("[Video]\r\nDeinterlace=bob\r\n");
        EXPECT_EQ(w.player->crop, CropMode::Off) << "off by default";
        ASSERT_TRUE(w.nav->cropCommand);
        EXPECT_EQ(w.nav->cropCommand->text(), "Crop Black Bars");
        EXPECT_TRUE(w.nav->cropCommand->isCheckable());
        EXPECT_FALSE(w.nav->cropCommand->isChecked());
        EXPECT_TRUE(w.nav->videoMenu->actions().contains(w.nav->cropCommand));

        w.nav->cropCommand->trigger();
        EXPECT_TRUE(w.nav->cropCommand->isChecked());
        EXPECT_EQ(w.player->crop, CropMode::Auto);
        // The key is added inside the existing [Video] section rather than in a new section.
        EXPECT_EQ(w.folder.read("Preferences.ini"), "[Video]\r\nDeinterlace=bob\r\nCrop=auto\r\n");
        EXPECT_TRUE(w.recorder.messages.isEmpty());
        shared.write("Preferences.ini", w.folder.read("Preferences.ini"));
    }
    Window again(shared.read("Preferences.ini"));
    EXPECT_EQ(again.player->crop, CropMode::Auto);
    EXPECT_TRUE(again.nav->cropCommand->isChecked());

    // A file that cannot be written: the crop still changes, and the user is told once.
    QFile::remove(again.folder.file("Preferences.ini"));
    QDir().mkdir(again.folder.file("Preferences.ini"));
    again.nav->cropCommand->trigger();
    EXPECT_FALSE(again.nav->cropCommand->isChecked());
    EXPECT_EQ(again.player->crop, CropMode::Off);
    ASSERT_EQ(again.recorder.messages.size(), 1);
    EXPECT_TRUE(again.recorder.messages[0].text.startsWith(again.T("209")));
}

TEST(NavigationMenus, TheFrameLabelShowsTheExactFrameBesideTheTimeLabel)
{
    Window w;
    w.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
    w.play();
    FrameLabel* label = w.nav->frameLabel;
    EXPECT_TRUE(label->isHidden()) << "playing: no exact frame";
    const QString times = w.form->timeElapsed->text();

    // An exact frame, 123 at 00:00:04:23, so the label must appear.
    w.player->exact = FrameInfo{1, 123, 2, "00:00:04:23", true};
    // Narrow, then wide, then narrow again, so the placement is checked both after growing and
    // after shrinking back.
    for (const QSize size : {QSize(447, 520), QSize(900, 700), QSize(447, 520)}) {
        SCOPED_TRACE(size.width());
        w.form->resize(size);
        // Lets the resize lay the window out before Refresh places the label.
        QCoreApplication::processEvents();
        w.nav->Refresh();
        ASSERT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), "Frame 123   00:00:04:23");
        // On the time label's row, clear of the time text on its right and
        // of the heading's text on its left, and wide enough for its own.
        const QRect time = w.form->timeElapsed->geometry();
        const QFontMetrics metrics = w.form->timeElapsed->fontMetrics();
        EXPECT_EQ(label->y(), time.y());
        // The label's right edge leaves room for the widest time text the time label can show.
        EXPECT_LE(label->geometry().right(), time.right() - metrics.horizontalAdvance(FrameLabel::WidestTime()));
        const QLabel* heading = w.form->mediaActionsTitle;
        EXPECT_GE(label->x(), heading->x() + heading->fontMetrics().horizontalAdvance(heading->text()));
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
    EXPECT_EQ(w.form->timeElapsed->text(), times) << "the time label keeps its own text";

    // A default FrameInfo has no exact frame, so the label hides again.
    w.player->exact = FrameInfo{};
    w.nav->Refresh();
    EXPECT_TRUE(label->isHidden());
}

} // namespace

TEST(NavigationMenus, StillsWithSubtitlesIsSavedAtOnceAndComesBackAtStart)
{
    TempFolder shared;
    {
        // A value the program cannot take counts as the default.
        Window w("[Video]\r\nStillSubtitles=maybe\r\n");
        EXPECT_EQ(w.nav->stillSubtitlesCommand->text(), "Stills With &Subtitles");
        EXPECT_TRUE(w.nav->videoMenu->actions().contains(w.nav->stillSubtitlesCommand));
        EXPECT_TRUE(w.nav->stillSubtitlesCommand->isCheckable());
        EXPECT_TRUE(w.nav->stillSubtitlesCommand->isChecked()) << "on, the default";
        // At least one call, because start-up hands the setting to the player.
        EXPECT_GE(w.player->stillSubtitlesCalls, 1) << "handed to the player at start";
        EXPECT_TRUE(w.player->stillSubtitles);

        w.nav->stillSubtitlesCommand->trigger();
        EXPECT_FALSE(w.nav->stillSubtitlesCommand->isChecked());
        EXPECT_FALSE(w.player->stillSubtitles);
        // The unreadable value's line is replaced in place, not added beside it.
        EXPECT_EQ(w.folder.read("Preferences.ini"), "[Video]\r\nStillSubtitles=off\r\n");
        EXPECT_TRUE(w.recorder.messages.isEmpty());
        shared.write("Preferences.ini", w.folder.read("Preferences.ini"));
    }
    Window again(shared.read("Preferences.ini"));
    EXPECT_FALSE(again.nav->stillSubtitlesCommand->isChecked());
    EXPECT_FALSE(again.player->stillSubtitles);
    again.nav->stillSubtitlesCommand->trigger();
    EXPECT_TRUE(again.player->stillSubtitles);
    // Turning the option on again writes on over off in the same line.
    EXPECT_EQ(again.folder.read("Preferences.ini"), "[Video]\r\nStillSubtitles=on\r\n");
}
