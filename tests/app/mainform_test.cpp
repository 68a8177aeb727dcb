// The main window with the recording player: start-up state, captions in
// every window, the tool-tip line, the drive menu, opening, closing and the
// Options command.
#include "fakeplayer.h"
#include "recordingui.h"
#include "designdistances.h"
#include "tempfolder.h"

#include "about/aboutform.h"
#include "app/icons.h"
#include "app/mainform.h"
#include "settings/languagekeys.h"
#include "settings/optionsdialog.h"
#include "settings/timedsnapshotsdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QWheelEvent>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace framelift;
using namespace framelift::test;

namespace {

QByteArray englishPack()
{
    // If the shipped pack cannot be opened, an empty array is returned; Window then writes an
    // empty pack, and tests expecting English captions fail instead of crashing.
    QFile f(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Lang/English.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A pack that gives every key the text "<key>!" ("01!" etc.).
QByteArray markedPack(const QStringList& skip = {})
{
    // Each key gets a "key=key!" line ending in CRLF; a key listed in skip gets no line at all, so
    // the form must fall back to its built-in text for that key.
    QByteArray ini = "[Framelift Language Pack]\r\n";
    for (const QString& key : AllKeys())
        if (!skip.contains(key))
            ini += key.toUtf8() + "=" + key.toUtf8() + "!\r\n";
    return ini;
}

// Per-test fixture; members are destroyed in reverse order, so the form goes before the settings,
// recorder and temp folder it uses.
struct Window {
    TempFolder folder;
    RecordingUi recorder;
    Settings settings;
    // Created fresh for each Window; the constructor hands ownership to the form, so the Window
    // never deletes it.
    FakePlayer* player = new FakePlayer;
    std::unique_ptr<MainForm> form;
    // Stays value-initialised when the constructor is told not to load.
    LoadOutcome outcome{};

    // Passing load = false lets a test write Config.cfg, a pack or a skin into the folder before
    // calling Load itself.
    explicit Window(bool withEnglish = true, bool load = true)
    {
        settings.Paths = ProgramPaths::Portable(folder.path());
        if (withEnglish)
            folder.write("Lang/English.ini", englishPack());
        form = std::make_unique<MainForm>(settings, std::unique_ptr<Player>(player));
        if (load)
            outcome = form->Load();
    }
    // Looks the key up in the language the form currently uses, so it follows ApplyCaptions.
    QString T(const char* key) const { return form->lang().Text(key); }
    // A pointer move over a control, as the window system delivers it.
    void moveOver(QWidget* w)
    {
        // A hover move with no button pressed, at local point (3,3), with the global position
        // mapped from the control.
        QMouseEvent e(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        // sendEvent delivers the event synchronously, so the tip line can be read straight after
        // the call returns.
        QApplication::sendEvent(w, &e);
    }
};

} // namespace

TEST(MainForm, FirstStartRecoversTheSettingsAndSetsTheFirstState)
{
    Window w;
    // With no Config.cfg present, Load reports Recovered and writes a new one.
    EXPECT_EQ(w.outcome, LoadOutcome::Recovered);
    EXPECT_TRUE(w.folder.exists("Config.cfg"));
    EXPECT_EQ(w.settings.LanguageFile, "English.ini");
    for (QWidget* b : std::initializer_list<QWidget*>{w.form->snapshotButton, w.form->continuousSnapshotsButton,
                                                      w.form->timedSnapshotsButton, w.form->fullScreenButton,
                                                      w.form->rewindButton, w.form->playButton, w.form->pauseButton,
                                                      w.form->stopButton, w.form->ffButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(w.form->editMenu->isEnabled());
    EXPECT_TRUE(w.form->muteStatus->isEnabled());
    EXPECT_TRUE(w.form->volumeSlider->isEnabled());
    EXPECT_EQ(w.form->movieProgress->value(), 0);
    EXPECT_EQ(w.form->volumeSlider->value(), 50);
    // "U" goes with the sound-on icon, as the mute test below shows.
    EXPECT_EQ(w.form->muteStatus->text(), "U");
    // The slider's tip was shown before any pack was chosen, and the timer clears it.
    EXPECT_EQ(w.form->toolTips->text(), "Volume");
    EXPECT_TRUE(w.form->toolTipTimer->isActive());
    EXPECT_EQ(w.form->toolTipTimer->interval(), 3000);
    EXPECT_TRUE(w.form->movieTimer->isActive());
    EXPECT_EQ(w.form->movieTimer->interval(), 10);
    EXPECT_FALSE(w.form->snapshotsTimer->isActive());
    EXPECT_FALSE(w.form->transport().TimedOn());
    // The secondary windows exist, hidden.
    ASSERT_TRUE(w.form->aboutForm);
    ASSERT_TRUE(w.form->optionsDialog);
    ASSERT_TRUE(w.form->timedSnapshotsDialog);
    EXPECT_FALSE(w.form->aboutForm->isVisible());
    // The snapshot options were built from the recovered settings.
    EXPECT_EQ(w.form->transport().SnapshotOptions().size(), 5);
    EXPECT_EQ(w.form->transport().SnapshotOptions()[0], "snapshot-prefix=IMG_");
}

TEST(MainForm, RecordedBottomDistances)
{
    Window w;
    ExpectDesignDistances(w.form->recordedDistances());
}

TEST(MainForm, ExistingSettingsAreReadAndNotRewritten)
{
    TempFolder probe;
    Window w(true, false);
    // A config with padded numbers and CRLF line ends; Load must accept it as Read.
    const QByteArray cfg = " 1 \r\n/tmp\r\nAB\r\n 1 \r\n 3000 \r\nEnglish.ini\r\n";
    w.folder.write("Config.cfg", cfg);
    EXPECT_EQ(w.form->Load(), LoadOutcome::Read);
    // The file is compared byte for byte, so even its padding and line ends must survive Load.
    EXPECT_EQ(w.folder.read("Config.cfg"), cfg);
    EXPECT_EQ(w.form->transport().SnapshotOptions()[2], "snapshot-format=JPG");
    // The path option is the snapshot path, a slash, the disc label and " Images"; with no disc
    // open the label is empty, giving "/tmp/ Images".
    EXPECT_EQ(w.form->transport().SnapshotOptions()[1], "snapshot-path=/tmp/ Images");
}

TEST(MainForm, CaptionsFromAPackThatTranslatesEveryKey)
{
    // No English pack is written, so every caption must come from the marked pack, showing which
    // key each widget reads.
    Window w(false, false);
    w.folder.write("Lang/Marked.ini", markedPack());
    w.folder.write("Config.cfg", "0\r\n/tmp\r\nIMG_\r\n0\r\n5000\r\nMarked.ini\r\n");
    w.form->Load();
    MainForm& f = *w.form;
    EXPECT_EQ(f.mediaActionsTitle->text(), "01!");
    EXPECT_EQ(f.editTitle->text(), "02!");
    // Key 03 is shared by the OK buttons of all three secondary windows, key 04 by both Cancel
    // buttons, and key 80 by both milliseconds labels.
    for (QAbstractButton* ok : {static_cast<QAbstractButton*>(f.optionsDialog->OKButton),
                                static_cast<QAbstractButton*>(f.timedSnapshotsDialog->OKButton),
                                static_cast<QAbstractButton*>(f.aboutForm->cmdOK)})
        EXPECT_EQ(ok->text(), "03!") << ok->objectName().toStdString();
    EXPECT_EQ(f.optionsDialog->CancelButton->text(), "04!");
    EXPECT_EQ(f.timedSnapshotsDialog->CancelButton->text(), "04!");
    const struct { QString actual; const char* expected; } menus[] = {
        {f.fileMenu->title(), "10!"}, {f.openMenu->title(), "11!"}, {f.exitCommand->text(), "12!"},
        {f.editMenu->title(), "20!"}, {f.snapshotCommand->text(), "21!"}, {f.continuousSnapshots->text(), "22!"},
        {f.timedSnapshots->text(), "23!"}, {f.fullScreenMenu->text(), "24!"}, {f.toolsMenu->title(), "30!"},
        {f.optionsMenuCommand->text(), "31!"}, {f.helpMenu->title(), "40!"}, {f.howToUseMenu->text(), "41!"},
        {f.aboutMenu->text(), "43!"}, {f.openImageCommand->text(), "035!"},
    };
    for (const auto& m : menus)
        EXPECT_EQ(m.actual, m.expected);
    EXPECT_EQ(f.aboutForm->cmdOK->text(), "03!");
    OptionsDialog& o = *f.optionsDialog;
    EXPECT_EQ(o.OKButton->text(), "03!");
    EXPECT_EQ(o.CancelButton->text(), "04!");
    EXPECT_EQ(o.windowTitle(), "70!");
    EXPECT_EQ(o.languageFrame->title(), "71!");
    EXPECT_EQ(o.languageLabel->text(), "72!");
    EXPECT_EQ(o.snapshotsFrame->title(), "73!");
    EXPECT_EQ(o.imageFormatLabel->text(), "74!");
    EXPECT_EQ(o.snapshotsPathLabel->text(), "75!");
    EXPECT_EQ(o.snapshotsBrowse->text(), "76!");
    EXPECT_EQ(o.prefixLabel->text(), "77!");
    EXPECT_EQ(o.inputBoxCheck->text(), "78!");
    EXPECT_EQ(o.valueTitle->text(), "79!");
    EXPECT_EQ(o.millisecondsLabel->text(), "80!");
    TimedSnapshotsDialog& d = *f.timedSnapshotsDialog;
    EXPECT_EQ(d.windowTitle(), "90!");
    EXPECT_EQ(d.requestLabel->text(), "91!");
    EXPECT_EQ(d.Check1->text(), "92!");
    EXPECT_EQ(d.millisecondsLabel->text(), "80!");
    EXPECT_EQ(d.OKButton->text(), "03!");
    EXPECT_EQ(d.CancelButton->text(), "04!");
    // The About box builds its own texts from the pack.
    EXPECT_EQ(f.aboutForm->windowTitle(), "51! Framelift");
    EXPECT_EQ(f.aboutForm->lblVersion->text(), "52! 1.1.0.0");
}

TEST(MainForm, CaptionsWithAMissingKeyOrNoPacks)
{
    {
        // Only key 78 is missing: that one check box falls back to the built-in text, while key 79
        // still comes from the pack.
        Window w(false, false);
        w.folder.write("Lang/English.ini", markedPack({"78"}));
        w.form->Load();
        EXPECT_EQ(w.form->optionsDialog->inputBoxCheck->text(), "Do not show \"Timed Snapshot\"input box again");
        EXPECT_EQ(w.form->optionsDialog->valueTitle->text(), "79!");
    }
    {
        // Loads with no pack on disk at all, so every window shows the built-in English.
        Window w(false);
        EXPECT_EQ(w.form->mediaActionsTitle->text(), "Media Actions");
        EXPECT_EQ(w.form->fileMenu->title(), "&File");
        EXPECT_EQ(w.form->timedSnapshotsDialog->Check1->text(), "Do not show this again and  use this value as the default.");
        EXPECT_EQ(w.form->aboutForm->windowTitle(), "About Framelift");
    }
}

TEST(MainForm, NewLanguageReachesEveryWindow)
{
    Window w;
    EXPECT_EQ(w.form->editTitle->text(), "Media Tools");
    w.folder.write("Lang/Marked.ini", markedPack());
    w.settings.LanguageFile = "Marked.ini";
    // After the About box is deleted, ApplyCaptions has to supply one again for the title check
    // below to reach it.
    delete w.form->aboutForm.data();
    w.form->ApplyCaptions();
    EXPECT_EQ(w.form->editTitle->text(), "02!");
    EXPECT_EQ(w.form->aboutForm->windowTitle(), "51! Framelift");
    EXPECT_EQ(w.form->optionsDialog->windowTitle(), "70!");
    EXPECT_EQ(w.form->timedSnapshotsDialog->windowTitle(), "90!");
}

TEST(MainForm, ToolTipLine)
{
    Window w;
    w.form->show();
    // Enables the controls and resets the timer and the line, so each step of the sweep starts
    // from a known state.
    w.form->transport().SetMediaControlsEnabled(true);
    w.form->toolTipTimer->stop();
    w.form->toolTips->clear();
    const struct { QWidget* control; const char* tip; } sweep[] = {
        {w.form->rewindButton, "Rewind"}, {w.form->playButton, "Play"}, {w.form->pauseButton, "Pause"},
        {w.form->stopButton, "Stop"}, {w.form->ffButton, "Fast Forward"}, {w.form->muteStatus, "Mute"},
        {w.form->snapshotButton, "Single Snapshot"}, {w.form->continuousSnapshotsButton, "Continuous Snapshots"},
        {w.form->timedSnapshotsButton, "Timed Snapshots"}, {w.form->fullScreenButton, "Full Screen"},
        {w.form->volumeSlider, "Volume"},
    };
    // Each move onto a different control writes its tip and starts the timer that clears it.
    for (const auto& s : sweep) {
        w.moveOver(s.control);
        EXPECT_EQ(w.form->toolTips->text(), s.tip);
        EXPECT_TRUE(w.form->toolTipTimer->isActive());
    }
    // Staying on a button changes nothing and does not touch the timer.
    w.moveOver(w.form->playButton);
    w.form->toolTipTimer->stop();
    w.moveOver(w.form->playButton);
    EXPECT_EQ(w.form->toolTips->text(), "Play");
    EXPECT_FALSE(w.form->toolTipTimer->isActive());
    // The slider enables the timer on every move.
    w.moveOver(w.form->volumeSlider);
    w.form->toolTipTimer->stop();
    w.moveOver(w.form->volumeSlider);
    EXPECT_TRUE(w.form->toolTipTimer->isActive());
    // The tick clears the line and stops the timer.
    QMetaObject::invokeMethod(w.form->toolTipTimer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(w.form->toolTips->text(), "");
    EXPECT_FALSE(w.form->toolTipTimer->isActive());
    // The mute button's tip follows its state.
    w.form->muteStatus->click();
    w.moveOver(w.form->muteStatus);
    EXPECT_EQ(w.form->toolTips->text(), "Sound");
    // Disabled buttons raise no pointer moves, so they show no tip.
    w.form->transport().SetMediaControlsEnabled(false);
    w.form->toolTips->clear();
    w.moveOver(w.form->playButton);
    EXPECT_EQ(w.form->toolTips->text(), "");
}

TEST(MainForm, CloseIsRefusedWhileADiscLoads)
{
    Window w;
    // The fake player does not play yet, so the transport stays in its loading state and the time
    // label shows the loading text (key 020).
    ASSERT_TRUE(w.form->transport().OpenMedia(FakeDrive("/dev/sr0"), "MOVIE")); // the player does not play yet
    ASSERT_EQ(w.form->timeElapsed->text(), w.T("020"));
    QCloseEvent refused;
    QApplication::sendEvent(w.form.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(w.form->aboutForm) << "the secondary windows are unloaded all the same";
    EXPECT_FALSE(w.form->optionsDialog);
    EXPECT_FALSE(w.form->timedSnapshotsDialog);

    // MovieTick is called by hand so that the transport notices the playback and leaves its
    // loading state; only then is the close accepted.
    w.player->load(0.05f, true, 1, 20); // the movie timer sees it play
    w.form->transport().MovieTick();
    QCloseEvent accepted;
    QApplication::sendEvent(w.form.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
}

TEST(MainForm, APackWithAnEmptyLoadingTextLeavesTheWindowClosable)
{
    // The idle label is empty, and so is this pack's loading text: the
    // loading state is the transport's, never the label's text.
    Window w;
    // The pack defines only key 020, with an empty value; every other key falls back to the
    // built-in text.
    w.folder.write("Lang/Blank.ini", "[Framelift Language Pack]\r\n020=\r\n");
    w.settings.LanguageFile = "Blank.ini";
    w.form->ApplyCaptions();
    ASSERT_EQ(w.T("020"), "");
    ASSERT_EQ(w.form->timeElapsed->text(), "");
    QCloseEvent idle;
    QApplication::sendEvent(w.form.get(), &idle);
    EXPECT_TRUE(idle.isAccepted());
}

TEST(MainForm, FullScreenOnlyWithSomethingLoaded)
{
    Window w;
    // With nothing loaded the toggle makes no player call; after the load below, exactly one call
    // is recorded.
    w.form->FullScreenToggle();
    EXPECT_FALSE(w.player->calls.contains("SwitchFullScreen"));
    w.player->load(0.0f, true);
    w.form->FullScreenToggle();
    EXPECT_EQ(w.player->calls.count("SwitchFullScreen"), 1);
}

TEST(MainForm, TheMuteIconFollowsTheSoundHoweverItIsSwitched)
{
    Window w;
    w.form->transport().SetMediaControlsEnabled(true);
    w.player->load(0.0f, true);
    // Compares 16-pixel renderings, because icons cannot be compared directly.
    const auto looksLike = [&](Glyph glyph) {
        return w.form->muteStatus->icon().pixmap(16).toImage() == GlyphIcon(glyph).pixmap(16).toImage();
    };
    // Guards the test: if the two glyphs rendered alike, the icon checks below would prove
    // nothing.
    ASSERT_FALSE(GlyphIcon(Glyph::SoundOn).pixmap(16).toImage() == GlyphIcon(Glyph::SoundOff).pixmap(16).toImage());
    EXPECT_TRUE(looksLike(Glyph::SoundOn));
    // Switched without the button, as the desktop's media controls do.
    w.form->transport().Mute();
    EXPECT_EQ(w.form->muteStatus->text(), "V");
    EXPECT_TRUE(looksLike(Glyph::SoundOff));
    w.form->muteStatus->click();
    EXPECT_EQ(w.form->muteStatus->text(), "U");
    EXPECT_TRUE(looksLike(Glyph::SoundOn));
}

TEST(MainForm, EditMenuShortcutsFollowTheMenu)
{
    Window w;
    w.player->load(0.2f, true);
    w.form->snapshotCommand->trigger();
    // "SetPlayerVariable(key-pressed,83)" is the player call the snapshot command records; while
    // the Edit menu is disabled at start, triggering its item must not reach the player.
    EXPECT_FALSE(w.player->calls.contains("SetPlayerVariable(key-pressed,83)")) << "the disabled menu covers its items";
    w.form->transport().SetMediaControlsEnabled(true);
    w.form->snapshotCommand->trigger();
    EXPECT_TRUE(w.player->calls.contains("SetPlayerVariable(key-pressed,83)"));
}

TEST(MainForm, ExitEndsTheLoopEvenWhileLoading)
{
    Window w;
    ASSERT_TRUE(w.form->transport().OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    ASSERT_TRUE(w.form->transport().Loading());
    // Posted with a zero delay, so ExitCommand runs inside the event loop started below.
    QTimer::singleShot(0, w.form.get(), [&] { w.form->ExitCommand(); });
    // Safety timer: if ExitCommand fails to end the loop, exec returns 1 after five seconds
    // instead of hanging the test.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(w.form->aboutForm);
}

TEST(MainForm, OptionsCommandRebuildsAndReloads)
{
    Window w;
    w.settings.SnapshotPath = w.folder.path();
    // A disc shows.
    ASSERT_TRUE(w.form->transport().OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    // With a loaded player, MovieTick takes the transport into playing, which hides the cover.
    w.player->load(0.3f, true, 6, 20);
    w.form->transport().MovieTick();
    ASSERT_TRUE(w.form->logoHide->isHidden());

    const QString newPath = w.folder.file("elsewhere");
    QDir().mkpath(newPath);
    // The queued Yes answers the form's question after OK, which leads to the reload checked
    // below.
    w.recorder.answers << MsgResult::Yes;
    // Stands in for the modal exec: for the Options dialog it fills in a path and a prefix and
    // clicks OK; any other dialog is rejected.
    w.recorder.onExec = [&](QDialog& d) {
        auto* o = qobject_cast<OptionsDialog*>(&d);
        if (!o)
            return int(QDialog::Rejected);
        o->snapshotPath->setText(newPath);
        o->snapshotPrefix->setText("SHOT");
        o->OKButton->click();
        return d.result();
    };
    w.player->calls.clear();
    w.form->OptionsCommand();
    EXPECT_EQ(w.settings.SnapshotPath, newPath);
    EXPECT_EQ(w.form->transport().SnapshotOptions()[0], "snapshot-prefix=SHOT");
    // A second AddMediaItem call for the same drive shows the open disc was reloaded.
    EXPECT_TRUE(w.player->calls.contains("AddMediaItem(dvd:///dev/sr0,2,0)")) << "reloaded on Yes";
    // The path option now joins the new path, a slash, the disc label MOVIE and " Images".
    EXPECT_EQ(w.player->lastOptions[1], "snapshot-path=" + newPath + "/MOVIE Images");
    EXPECT_TRUE(w.form->aboutForm) << "the About box is made anew by the caption step";
    EXPECT_TRUE(w.folder.read("Config.cfg").contains("SHOT"));

    // Cancel: nothing saved, no reload, the captions are written again.
    w.player->calls.clear();
    // Every dialog is rejected, as if Cancel were pressed.
    w.recorder.onExec = [](QDialog&) { return int(QDialog::Rejected); };
    w.form->OptionsCommand();
    EXPECT_FALSE(w.player->calls.contains("AddMediaItem(dvd:///dev/sr0,2,0)"));
    EXPECT_TRUE(w.form->optionsDialog);
}

TEST(MainForm, SkinIsAppliedAndABrokenOneLeavesThePlainLook)
{
    {
        Window w(true, false);
        // A valid sheet is applied to the form as it stands.
        w.folder.write("Skin.skf", "QLabel#toolTips { color: #ffc766; }\n");
        w.form->Load();
        EXPECT_TRUE(w.form->styleSheet().contains("toolTips"));
    }
    {
        Window w(true, false);
        // Unparsable CSS leaves the form with no style sheet at all, and the captions are
        // untouched.
        w.folder.write("Skin.skf", "QLabel { color: ;;; {{{ \n");
        w.form->Load();
        EXPECT_EQ(w.form->styleSheet(), "");
        EXPECT_EQ(w.form->mediaActionsTitle->text(), "Media Actions") << "nothing else changes";
    }
    {
        Window w(true, false);
        // The length is given explicitly because the data contains a zero byte, which would cut a
        // plain C string short.
        w.folder.write("Skin.skf", QByteArray("\xff\xfe\x00\x01garbage", 11));
        // Recovered here comes from the missing Config.cfg; it shows that a bad skin does not stop
        // the load.
        EXPECT_EQ(w.form->Load(), LoadOutcome::Recovered);
        EXPECT_EQ(w.form->styleSheet(), "");
    }
}

TEST(MainForm, TheShippedSkinIsInPlaceBeforeTheFirstLayoutPass)
{
    // The first four lines that a layout pass writes to logerror.txt; 8, 428 and 321 are the
    // stage's y, width and height at the design size.
    const QByteArray designRecord = " 9.5 \r\n 8 \r\n 428 \r\n 321 \r\n";
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skinned" : "plain");
        Window w(true, false);
        if (skinned) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Skin.skf"), w.folder.file("Skin.skf")));
        }
        w.form->Load();
        // The first record must match whether or not the skin is present.
        EXPECT_EQ(w.form->styleSheet().isEmpty(), !skinned);
        EXPECT_EQ(w.folder.read("logerror.txt").left(designRecord.size()), designRecord)
            << "the first pass lays out the design client area";
    }
}

TEST(MainForm, PackTextsAreShownAsPlainTextEverywhere)
{
    Window w(true, false);
    // Markup in every value: an image over the buttons, a link, bold text.
    QByteArray ini = "[Framelift Language Pack]\r\n";
    // If the texts were rendered as rich text, the markup would draw an image, a link and bold
    // text instead of showing the characters.
    const QByteArray markup = "<img src=\"file:///etc/hostname\"><a href=\"x\">link</a><b>bold</b>";
    for (const QString& key : AllKeys())
        ini += key.toUtf8() + "=" + markup + "\r\n";
    w.folder.write("Lang/Markup.ini", ini);
    w.folder.write("Config.cfg", " 0 \r\n/tmp\r\nIMG_\r\n 0 \r\n 5000 \r\nMarkup.ini\r\n");
    ASSERT_EQ(w.form->Load(), LoadOutcome::Read);
    EXPECT_EQ(w.form->mediaActionsTitle->text(), QString::fromUtf8(markup));
    QList<QWidget*> windows = {w.form.get(), w.form->aboutForm.data(), w.form->optionsDialog.data(),
                               w.form->timedSnapshotsDialog.data()};
    int checked = 0;
    for (QWidget* window : windows) {
        ASSERT_TRUE(window);
        // Only labels whose text still contains '<' are checked, since those carry a pack value
        // unchanged.
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->text().contains(u'<'))
                continue;
            ++checked;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
    EXPECT_GE(checked, 12) << "the headings, the About box's lines and the dialogs' labels";

    // A message box shows a pack's text as it stands too.
    setUi(nullptr);
    Qt::TextFormat shown = Qt::AutoText;
    // Runs inside the message box's modal loop: it reads the box's text format, then closes it
    // with done(0).
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->textFormat();
            box->done(0);
        }
    });
    // Closes any modal still open after three seconds, so the test cannot hang.
    QTimer::singleShot(3000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    ui().message(w.T("07"), w.T("010"), MsgIcon::Critical);
    // Puts the recorder back before the check, so the remaining tests see the recorder again.
    setUi(&w.recorder);
    EXPECT_EQ(shown, Qt::PlainText);
}

TEST(MainForm, TheVolumeSliderNeverTakesTheKeyboard)
{
    Window w;
    QSlider* slider = w.form->volumeSlider;
    EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);
    w.form->show();
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    w.form->stage->setFocus();
    const int before = slider->value();

    // The mouse and the wheel still work it, and the focus stays on the picture.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() - 2, slider->height() / 2));
    EXPECT_NE(slider->value(), before);
    EXPECT_NE(QApplication::focusWidget(), slider);
    const int clicked = slider->value();
    // An angle delta of -120 is one standard wheel notch downward, so the value must drop.
    QWheelEvent wheel(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_LT(slider->value(), clicked);
    EXPECT_NE(QApplication::focusWidget(), slider);

    // The arrow keys go to the picture (the disc's menus), not to the volume.
    const int wheeled = slider->value();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    // The keys go to whichever widget holds focus; the volume value must stay as it was.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(focused, key);
    EXPECT_EQ(slider->value(), wheeled);
}

TEST(MainForm, UnwritableProgramFolderStartsWithTheDefaults)
{
    RecordingUi recorder;
    TempFolder folder;
    folder.write("file", "x");
    Settings settings;
    // The portable folder lies below a regular file, so no folder can be created there.
    settings.Paths = ProgramPaths::Portable(folder.file("file/inside")); // below a regular file: nothing can be written
    MainForm form(settings, std::make_unique<FakePlayer>());
    // Recovery fails, yet the settings hold their defaults and the captions are the built-in
    // English.
    EXPECT_EQ(form.Load(), LoadOutcome::RecoveryFailed);
    EXPECT_EQ(settings.SnapshotPrefix, "IMG_");
    EXPECT_EQ(settings.TimedInterval, 5000);
    EXPECT_EQ(settings.LanguageFile, "English.ini");
    EXPECT_EQ(form.mediaActionsTitle->text(), "Media Actions");
}

TEST(MainForm, DriveMenuFollowsTheDrivesAndRefusesEmptyOnes)
{
    Window w;
    // No drive at all: one item that does nothing.
    w.form->driveSource = DriveSource{w.folder.file("sys"), w.folder.file("dev")};
    QDir().mkpath(w.folder.file("sys"));
    QDir().mkpath(w.folder.file("dev"));
    w.form->FileMenuOpening();
    ASSERT_EQ(w.form->dvdsList.size(), 1);
    EXPECT_EQ(w.form->dvdsList[0]->text(), "<No DVD drives were found>");
    w.form->DvdsListClick(0);
    EXPECT_TRUE(w.player->calls.isEmpty());

    // Two drives, both empty: "<Please insert a DVD> (...)" items that do nothing, not even Stop.
    w.folder.write("sys/sr0/device/type", "5\n");
    w.folder.write("sys/sr1/device/type", "5\n");
    w.folder.write("sys/sda/device/type", "0\n");
    w.form->FileMenuOpening();
    ASSERT_EQ(w.form->dvdsList.size(), 2);
    // For an empty drive, the item's data holds the "insert a disc" text with the device path in
    // brackets.
    EXPECT_EQ(w.form->dvdsList[0]->data().toString(), "<Please insert a DVD> (" + w.folder.file("dev/sr0") + ")");
    EXPECT_EQ(w.form->dvdsList[1]->data().toString(), "<Please insert a DVD> (" + w.folder.file("dev/sr1") + ")");
    // Index 1 puts the second drive right after the first, ahead of the separator and the image
    // item.
    EXPECT_EQ(w.form->openMenu->actions().indexOf(w.form->dvdsList[1]), 1) << "drives come before the image item";
    w.player->load(0.5f, true);
    // Even with a loaded player, clicking an empty drive records no call, not even Stop.
    w.form->DvdsListClick(1);
    EXPECT_TRUE(w.player->calls.isEmpty());

    // One drive gone: the surplus item goes too.
    QDir(w.folder.file("sys/sr1")).removeRecursively();
    w.form->FileMenuOpening();
    EXPECT_EQ(w.form->dvdsList.size(), 1);
    // Rescanning removes the item for the vanished drive, leaving the single drive, the separator
    // and the image item.
    EXPECT_EQ(w.form->openMenu->actions().size(), 3) << "one drive, the separator and the image item";
}

// Until the File menu first opens, the drive menu holds its designed item,
// which reads like "no drive at all": its click opens nothing and says
// nothing (before, it went on to open an empty drive name and failed).
TEST(MainForm, TheDesignedDriveItemDoesNothingBeforeTheMenuFirstOpens)
{
    Window w;
    // Before FileMenuOpening has run, the list holds only the designed item.
    ASSERT_EQ(w.form->dvdsList.size(), 1);
    w.form->DvdsListClick(0);
    // Lets any queued work run before the checks, so late calls or messages would be caught.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.player->calls.isEmpty());
    EXPECT_TRUE(w.recorder.messages.isEmpty()) << w.recorder.messages.value(0).text.toStdString();
    EXPECT_FALSE(w.form->transport().Loading());
}

TEST(MainForm, ADroppedImageOpensLikeAChosenOne)
{
    Window w;
    QDir().mkpath(w.folder.file("Holiday/VIDEO_TS"));
    // The folder holds VIDEO_TS/VIDEO_TS.IFO, which makes it a disc folder to the resolver.
    w.folder.write("Holiday/VIDEO_TS/VIDEO_TS.IFO", "x"); // a disc folder, as far as the resolver looks
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(w.folder.file("Holiday"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &enter);
    // The drag must be accepted, or the drop below would never arrive.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &drop);
    // Lets queued work run, in case the drop opens the disc later.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.form->transport().state().disc().path, w.folder.file("Holiday"));
    EXPECT_EQ(w.form->transport().state().discLabel(), "Holiday");
    EXPECT_EQ(w.player->lastAddress, "dvd://" + w.folder.file("Holiday"));
}

TEST(MainForm, TheStartUpPassLaysOutTheDesignSize)
{
    Window w;
    const QByteArray trace = w.folder.read("logerror.txt");
    // Each layout pass writes a group of four CRLF lines; at start-up there is exactly one group.
    EXPECT_TRUE(trace.startsWith(" 9.5 \r\n 8 \r\n 428 \r\n 321 \r\n")) << trace.toStdString();
    EXPECT_EQ(trace.count("\r\n"), 4) << "one pass, one group";
    // The stage geometry matches the record's y, width and height: 8, 428 and 321.
    EXPECT_EQ(w.form->stage->geometry(), QRect(10, 8, 428, 321));
}

TEST(MainForm, OnePassPerResizeAndNoneWhileMinimised)
{
    Window w;
    w.form->show();
    QCoreApplication::processEvents();
    // Counts the layout passes as CRLF lines divided by four.
    const auto groups = [&] { return w.folder.read("logerror.txt").count("\r\n") / 4; };
    const int shown = groups();
    // A single resize must add exactly one pass.
    w.form->resize(700, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(groups(), shown + 1);
    // Minimising adds no pass and leaves the stage where it was.
    w.form->showMinimized();
    QCoreApplication::processEvents();
    const QRect stage = w.form->stage->geometry();
    EXPECT_EQ(groups(), shown + 1) << "nothing is written while minimised";
    EXPECT_EQ(w.form->stage->geometry(), stage);
}

TEST(MainForm, AnImageFolderOpensByAnyOfItsNames)
{
    Window w;
    QDir().mkpath(w.folder.file("Holiday/VIDEO_TS"));
    w.folder.write("Holiday/VIDEO_TS/VIDEO_TS.IFO", "x");
    // The folder itself, its VIDEO_TS subfolder and its IFO file must all resolve to the same disc
    // path and label.
    for (const QString& picked : {w.folder.file("Holiday"), w.folder.file("Holiday/VIDEO_TS"),
                                 w.folder.file("Holiday/VIDEO_TS/VIDEO_TS.IFO")}) {
        w.form->OpenImage(picked);
        EXPECT_EQ(w.form->transport().state().disc().path, w.folder.file("Holiday")) << picked.toStdString();
        EXPECT_EQ(w.form->transport().state().discLabel(), "Holiday") << picked.toStdString();
    }
}
