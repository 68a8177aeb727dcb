// Every shipped language pack (Lang/*.ini of the source tree) in the real
// windows: the main window's headings, time label and tips fit their places,
// no two items of one menu share an access key, and every caption of the three
// dialogs shows whole, at the design font and at larger ones.
#include "fakeplayer.h"
#include "fontfit.h"
#include "programfixture.h"

#include "about/aboutform.h"
#include "app/mainform.h"
#include "settings/configfile.h"
#include "settings/optionsdialog.h"
#include "settings/timedsnapshotsdialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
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
// Config.cfg, and the main window loaded from it as at start-up.
struct PackWindow {
    ProgramFixture p;
    std::unique_ptr<MainForm> form;

    explicit PackWindow(const QString& pack)
    {
        p.folder.write(QStringLiteral("Skin.skf"), Shipped(QStringLiteral("Skin.skf")));
        p.folder.write(QStringLiteral("Lang/") + pack, Shipped(QStringLiteral("Lang/") + pack));
        p.s.LanguageFile = pack;
        p.folder.write(QStringLiteral("Config.cfg"), SavedConfigBytes(p.s));
        form = std::make_unique<MainForm>(p.s, std::make_unique<FakePlayer>());
        EXPECT_EQ(form->Load(), LoadOutcome::Read);
        EXPECT_EQ(p.s.LanguageFile, pack);
    }
};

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
        // The tips of the buttons and the volume slider, "021" to "032", in the
        // tool-tip line of the window at its design size.
        for (int key = 21; key <= 32; ++key) {
            const QString tip = f.lang().Text(QStringLiteral("0%1").arg(key));
            EXPECT_FALSE(tip.isEmpty()) << key;
            EXPECT_LE(f.toolTips->fontMetrics().horizontalAdvance(tip), f.toolTips->width()) << tip.toStdString();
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
