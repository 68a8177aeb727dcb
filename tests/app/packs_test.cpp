// Every shipped language pack (Lang/*.ini of the source tree) in the real
// windows: the main window's headings, time label, frame label and tips fit
// their places, no two items of one menu share an access key, and every
// caption of the dialogs (Options, the timed-snapshot prompt, About, Go To and
// Save Range) shows whole, at the design font and at larger ones.
#include "fakenavigation.h"
#include "fontfit.h"
#include "programfixture.h"

#include "about/aboutform.h"
#include "app/framelabel.h"
#include "app/gotodialog.h"
#include "app/mainform.h"
#include "app/navigationmenus.h"
#include "app/rangedialog.h"
#include "settings/configfile.h"
#include "settings/optionsdialog.h"
#include "settings/timedsnapshotsdialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace framelift;
using namespace framelift::test;

namespace {

QStringList ShippedPacks()
{
    return QDir(QStringLiteral(FRAMELIFT_SOURCE_DIR "/Lang"))
        .entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
}

QByteArray Shipped(const QString& name)
{
    QFile f(QStringLiteral(FRAMELIFT_SOURCE_DIR "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// A program folder with the shipped skin and one shipped pack, chosen in its
// Config.cfg, and the main window loaded from it as at start-up. The player
// has a disc's titles, chapters and tracks to fill the Playback menu with.
struct PackWindow {
    ProgramFixture p;
    FakeNavigationPlayer* player = new FakeNavigationPlayer;
    std::unique_ptr<MainForm> form;

    explicit PackWindow(const QString& pack)
    {
        p.folder.write(QStringLiteral("Skin.skf"), Shipped(QStringLiteral("Skin.skf")));
        p.folder.write(QStringLiteral("Lang/") + pack, Shipped(QStringLiteral("Lang/") + pack));
        p.s.LanguageFile = pack;
        p.folder.write(QStringLiteral("Config.cfg"), SavedConfigBytes(p.s));
        player->structure = NavigationDisc();
        player->audio = {{0xbd80, "en", "AC-3", 6, "Track 1"}, {0xbd81, "fr", "AC-3", 2, "Track 2"}};
        player->subtitles = {{0xbd20, "en", "", 0, "Track 1"}, {0xbd21, "es", "", 0, "Track 2"}};
        player->titleMenu = player->rootMenu = true;
        form = std::make_unique<MainForm>(p.s, std::unique_ptr<Player>(player));
        EXPECT_EQ(form->Load(), LoadOutcome::Read);
        EXPECT_EQ(p.s.LanguageFile, pack);
    }
    QString T(const char* key) const { return form->lang().Text(QString::fromLatin1(key)); }
    // A disc plays: the media controls and the Playback menu are on, its lists filled.
    void play()
    {
        player->load(0.4f, true, 4, 12);
        form->transport().MovieTick();
        form->navigation->Refresh();
        form->navigation->Rebuild();
    }
};

// The widest frame label a disc gives: a title of three hours at 30 frames a
// second ends with frame 323999.
const FrameInfo kLongestFrame{1, 323999, 1, QStringLiteral("02:59:59:29"), true};

// The items of a menu (or the menus of the menu bar) that share an access key.
QStringList AccessKeyClashes(const QList<QAction*>& actions, const QString& where)
{
    QStringList clashes;
    QHash<QKeySequence, QString> taken;
    for (const QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (key.isEmpty())
            continue;
        if (taken.contains(key))
            clashes << where + ": \"" + taken.value(key) + "\" and \"" + a->text() + "\" on " + key.toString();
        taken.insert(key, a->text());
    }
    for (const QAction* a : actions) {
        if (a->menu())
            clashes += AccessKeyClashes(a->menu()->actions(), where + " > " + a->text());
    }
    return clashes;
}

TEST(ShippedPacksInTheWindows, TheMainWindowsTextsFitAndItsMenusHaveDistinctAccessKeys)
{
    const QStringList packs = ShippedPacks();
    ASSERT_GE(packs.size(), 4);
    for (const QString& pack : packs) {
        SCOPED_TRACE(pack.toStdString());
        PackWindow w(pack);
        MainForm& f = *w.form;
        f.FileMenuOpening(); // the drive items, as the user sees them
        w.play();            // the Playback menu's lists, as the user sees them
        ASSERT_TRUE(f.navigation->subtitleMenu->isEnabled());
        EXPECT_EQ(AccessKeyClashes(f.menuBar()->actions(), "menu bar").join(u'\n').toStdString(), "");

        // The first heading shares its row with the time label, which is
        // right-aligned: the heading ends before the label's box begins.
        for (QLabel* label : {f.mediaActionsTitle, f.editTitle, f.timeElapsed, f.toolTips})
            label->ensurePolished(); // the skin's fonts
        const QLabel* heading = f.mediaActionsTitle;
        EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), f.timeElapsed->x() - heading->x())
            << heading->text().toStdString();
        EXPECT_LE(f.editTitle->fontMetrics().horizontalAdvance(f.editTitle->text()), f.editTitle->width());
        const QString loading = f.lang().Text(QStringLiteral("020"));
        EXPECT_LE(f.timeElapsed->fontMetrics().horizontalAdvance(loading), f.timeElapsed->width());
        // The tips of the buttons and the volume slider, "021" to "032", and
        // of the Each Frame and frame step buttons, in the tool-tip line of
        // the window at its design size.
        QStringList tipKeys;
        for (int key = 21; key <= 32; ++key)
            tipKeys << QStringLiteral("0%1").arg(key);
        tipKeys << QStringLiteral("154") << QStringLiteral("193") << QStringLiteral("194");
        for (const QString& key : tipKeys) {
            const QString tip = f.lang().Text(key);
            EXPECT_FALSE(tip.isEmpty()) << key.toStdString();
            EXPECT_LE(f.toolTips->fontMetrics().horizontalAdvance(tip), f.toolTips->width()) << tip.toStdString();
        }
    }
}

// Paused on an exact frame, its number and time code stand between the
// heading and the time, whole, in the window at its design size and at its
// smallest.
TEST(ShippedPacksInTheWindows, TheFrameLabelShowsWholeBesideTheHeading)
{
    for (const QString& pack : ShippedPacks()) {
        SCOPED_TRACE(pack.toStdString());
        PackWindow w(pack);
        MainForm& f = *w.form;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        w.play();
        w.player->exact = kLongestFrame;
        const QString expected = w.T("208").arg(kLongestFrame.frame).arg(kLongestFrame.timecode);
        const QSize design = f.size();
        for (const QSize size : {design, f.minimumSize()}) {
            SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
            f.resize(size);
            QCoreApplication::processEvents();
            f.navigation->Refresh();
            const FrameLabel* label = f.navigation->frameLabel;
            ASSERT_TRUE(label->isVisible());
            EXPECT_EQ(label->text(), expected);
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << "the text is cut";
            const QLabel* heading = f.mediaActionsTitle;
            EXPECT_GE(label->x(), heading->x() + heading->fontMetrics().horizontalAdvance(heading->text()))
                << "over the heading";
        }
    }
}

// The Go To dialog with each of its messages, and the Save Range progress
// with the longest numbers a disc gives, at the design font and larger ones.
TEST(ShippedPacksInTheWindows, GoToAndSaveRangeShowTheirTextsWhole)
{
    for (const QString& pack : ShippedPacks()) {
        for (int pixels : {0, 8, 11, 14, 20}) {
            SCOPED_TRACE(pack.toStdString() + " at " + std::to_string(pixels) + " px");
            std::optional<AppFont> font;
            if (pixels)
                font.emplace(pixels);
            PackWindow w(pack);
            w.play();
            QStringList problems;
            w.p.ui.onExec = [&](QDialog& d) {
                auto& dialog = static_cast<GoToDialog&>(d);
                dialog.show();
                // Neither a position nor in the title (it has 300 frames).
                for (const char* input : {"x", "300"}) {
                    dialog.positionEdit->setText(QString::fromLatin1(input));
                    dialog.OKButton->click();
                    QCoreApplication::processEvents(); // the layout takes the message in
                    problems << dialog.problemLabel->text();
                    expectLaidOutTextsFit(dialog);
                }
                dialog.hide();
                return int(QDialog::Rejected);
            };
            w.form->navigation->goToCommand->trigger();
            ASSERT_NE(w.form->navigation->goToDialog(), nullptr);
            EXPECT_EQ(w.form->navigation->goToDialog()->windowTitle(), w.T("204"));
            EXPECT_EQ(problems, (QStringList{w.T("206"), w.T("207").arg(1).arg(299).arg("00:00:11:24")}));

            RangeDialog range(w.form->lang(), w.form->lang().CancelCaption(), w.form.get());
            range.SetRange(99, QStringLiteral("02:59:59:29"), QStringLiteral("02:59:59:29"), 323999);
            range.show();
            range.SetProgress({323998, 1, 323999, 35999});
            QCoreApplication::processEvents();
            EXPECT_TRUE(range.countLabel->text().contains(w.T("158").arg("09:59:59")))
                << range.countLabel->text().toStdString();
            EXPECT_EQ(range.windowTitle(), w.T("155"));
            expectLaidOutTextsFit(range);
        }
    }
}

TEST(ShippedPacksInTheWindows, EveryDialogCaptionShowsWhole)
{
    for (const QString& pack : ShippedPacks()) {
        for (int pixels : {0, 8, 11, 14, 20}) {
            SCOPED_TRACE(pack.toStdString() + " at " + std::to_string(pixels) + " px");
            std::optional<AppFont> font;
            if (pixels)
                font.emplace(pixels);
            PackWindow w(pack);
            for (QWidget* dialog : {static_cast<QWidget*>(w.form->optionsDialog.data()),
                                    static_cast<QWidget*>(w.form->timedSnapshotsDialog.data()),
                                    static_cast<QWidget*>(w.form->aboutForm.data())}) {
                ASSERT_NE(dialog, nullptr);
                SCOPED_TRACE(dialog->metaObject()->className());
                expectTextsFit(*dialog);
                expectCaptionsFit(*dialog);
            }
        }
    }
}

} // namespace
