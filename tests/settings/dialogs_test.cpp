// The timed-snapshot prompt and the Options dialog as the user meets them:
// real widgets on the offscreen platform, real packs and Config.cfg in a
// temporary program folder, message boxes through the recording seam.
#include "fontfit.h"
#include "settings/configfile.h"
#include "settings/languagereader.h"
#include "settings/optionsdialog.h"
#include "settings/settings.h"
#include "settings/timedsnapshotsdialog.h"
#include "system/filenames.h"
#include "system/folderbrowse.h"

#include "support/programfixture.h"
#include "support/recordingui.h"
#include "support/tempfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace framelift;
using framelift::test::RecordingUi;
using framelift::test::TempFolder;
using framelift::test::AppFont;
using framelift::test::expectTextsFit;

namespace {

// The exact English default texts of each refusal. The Options dialog uses the first three and the
// timed prompt uses the last. Comparing against them pins the wording, so changing a default in
// the key table breaks these tests.
const QString kIntervalError = QStringLiteral("Please enter a valid numeric time ranging from 1000 - 60000.");
const QString kPrefixLong = QStringLiteral("Prefix should not be greater than 4 characters.");
const QString kPrefixBad = QStringLiteral("Please enter a valid snapshot prefix.");
const QString kPromptError = QStringLiteral("Value should be numeric and between 1000 - 60000.");

// Puts the section line in front of the given key=value lines, because the reader only takes
// entries that follow it.
QByteArray pack(const QByteArray& lines)
{
    return "[Framelift Language Pack]\r\n" + lines;
}

// A program folder with the settings of a configured install.
using Program = framelift::test::ProgramFixture;

// Collects every entry of a combo box in index order, so a whole list can be compared with one
// QStringList.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// ---------------------------------------------------------------- prompt

TEST(TimedSnapshotsDialog, DesignMatchesTheTwipsLayout)
{
    // Pins the application font to the design size while this test runs, so the rectangles below
    // are the design pixels exactly. With other fonts the layout grows instead, as the next test
    // checks.
    AppFont design(8);
    Program p;
    TimedSnapshotsDialog d(p.s, p.reader);
    // Equal minimum and maximum sizes fix the window at 402 by 98, so it cannot be resized. The
    // flags check that no minimize or maximize button is offered either.
    EXPECT_EQ(d.size(), QSize(402, 98));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(d.windowTitle(), "Timed Snapshots");
    EXPECT_EQ(d.requestLabel->text(), "Capture a snapshot every");
    EXPECT_EQ(d.millisecondsLabel->text(), "milliseconds.");
    EXPECT_EQ(d.Check1->text(), "Do not show this again and  use this value as the default.");
    EXPECT_EQ(d.milliseconds->geometry(), QRect(136, 13, 65, 19));
    EXPECT_EQ(d.OKButton->geometry(), QRect(312, 8, 81, 25));
    EXPECT_EQ(d.CancelButton->geometry(), QRect(312, 40, 81, 25));
    EXPECT_TRUE(d.OKButton->isDefault());
    EXPECT_EQ(d.OKButton->text(), "&OK");
    EXPECT_EQ(d.CancelButton->text(), "&Cancel");

    // The button captions come from keys 03 and 04 of the current pack. A dialog built after this
    // pack is written shows the overriding texts instead of the defaults.
    p.writePack(QStringLiteral("English.ini"), "03=&Ja\r\n04=&Nein\r\n");
    TimedSnapshotsDialog localized(p.s, p.reader);
    EXPECT_EQ(localized.OKButton->text(), "&Ja");
    EXPECT_EQ(localized.CancelButton->text(), "&Nein");
}

TEST(Dialogs, TheLayoutGrowsWithTheFontSoTextsFit)
{
    // A size of 0 leaves the platform font in place, and every other size sets the font through
    // AppFont. For each size, both dialogs must fit all their texts and keep the design
    // proportions. 6030/4200 is the Options window's width over its height (402/280 ≈ 1.436), and
    // 4680/6030 is the prompt's OK x over its width (312/402 ≈ 0.776).
    for (int pixels : {0, 11, 14, 20}) {
        std::optional<AppFont> font;
        if (pixels)
            font.emplace(pixels);
        Program p;
        // The third argument tells the dialog whether a disc is showing. Returning false means OK
        // never asks about reloading.
        OptionsDialog options(p.s, p.reader, [] { return false; });
        TimedSnapshotsDialog prompt(p.s, p.reader);
        SCOPED_TRACE(pixels);
        expectTextsFit(options);
        expectTextsFit(prompt);
        // The proportions stay those of the design.
        EXPECT_NEAR(options.width() / double(options.height()), 6030.0 / 4200.0, 0.01);
        EXPECT_NEAR(prompt.OKButton->x() / double(prompt.width()), 4680.0 / 6030.0, 0.01);
    }
}

TEST(TimedSnapshotsDialog, EveryOpeningStartsFromTheCurrentInterval)
{
    Program p;
    TimedSnapshotsDialog d(p.s, p.reader);
    // PrepareOpening loads the current TimedInterval (5000 in the fixture) into the field and
    // selects all of it, so typing replaces the whole value. It also clears the check box.
    d.PrepareOpening();
    EXPECT_EQ(d.milliseconds->text(), "5000");
    EXPECT_EQ(d.milliseconds->selectionStart(), 0);
    EXPECT_EQ(d.milliseconds->selectedText(), "5000");
    EXPECT_FALSE(d.Check1->isChecked());

    // Cancel after typing 7000 with the box ticked: the next opening shows the old value.
    d.milliseconds->setText(QStringLiteral("7000"));
    d.Check1->setChecked(true);
    d.CancelButton->click();
    EXPECT_EQ(d.Answer(), std::nullopt);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(p.s.TimedInterval, 5000);
    EXPECT_EQ(p.s.SkipTimedPrompt, 0);
    d.PrepareOpening();
    EXPECT_EQ(d.milliseconds->text(), "5000");
    EXPECT_FALSE(d.Check1->isChecked());

    // A changed interval (the Options dialog) shows at the next opening.
    p.s.TimedInterval = 12345;
    d.PrepareOpening();
    EXPECT_EQ(d.milliseconds->selectedText(), "12345");
}

TEST(TimedSnapshotsDialog, OkHandsBackTheTextAndTheCheckBox)
{
    // Each row gives the typed text, the tick, and the SkipTimedPrompt value OK must store.
    // "2500.5" is accepted because decimals within the range pass, and Answer hands the text back
    // unchanged.
    const struct { const char* text; bool tick; std::uint8_t skip; } cases[] = {
        {"3000", true, 1}, {"3000", false, 0}, {"2500.5", false, 0}, {"60000", true, 1},
    };
    for (const auto& c : cases) {
        Program p;
        p.s.SkipTimedPrompt = 1 - c.skip; // proves OK writes it
        TimedSnapshotsDialog d(p.s, p.reader);
        d.PrepareOpening();
        d.milliseconds->setText(QString::fromLatin1(c.text));
        d.Check1->setChecked(c.tick);
        d.OKButton->click();
        EXPECT_TRUE(p.ui.messages.isEmpty()) << c.text;
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.text;
        EXPECT_EQ(d.Answer(), QString::fromLatin1(c.text));
        EXPECT_EQ(p.s.SkipTimedPrompt, c.skip) << c.text;
        EXPECT_EQ(p.s.TimedInterval, 5000) << "the caller stores the interval";
        EXPECT_FALSE(p.folder.exists(QStringLiteral("Config.cfg"))) << "the prompt writes no file";
    }
}

TEST(TimedSnapshotsDialog, ABadTextShowsOneErrorAndStaysOpen)
{
    // In order: below the range, above it, a leading zero, a leading blank, an exponent, a
    // redundant zero fraction, empty, and letters. None of these is the plain decimal form the
    // check wants.
    for (const char* text : {"999", "60001", "01000", " 1000", "1e3", "1000.0", "", "abc"}) {
        Program p;
        TimedSnapshotsDialog d(p.s, p.reader);
        d.PrepareOpening();
        // Showing the dialog is what lets isVisible prove it stayed open. Without show() the
        // visibility check would pass even if the dialog had closed.
        d.show();
        d.milliseconds->setText(QString::fromLatin1(text));
        // Ticking the box lets the test prove that a refused OK does not store SkipTimedPrompt.
        d.Check1->setChecked(true);
        d.OKButton->click();
        ASSERT_EQ(p.ui.messages.size(), 1) << text;
        EXPECT_EQ(p.ui.messages[0].text, kPromptError);
        EXPECT_EQ(p.ui.messages[0].title, "Error");
        EXPECT_EQ(p.ui.messages[0].icon, MsgIcon::Critical);
        EXPECT_EQ(p.ui.messages[0].buttons, MsgButtons::Ok);
        EXPECT_TRUE(d.isVisible()) << text;
        EXPECT_EQ(d.milliseconds->text(), QString::fromLatin1(text)) << "the text stays as typed";
        EXPECT_EQ(d.Answer(), std::nullopt);
        EXPECT_EQ(p.s.SkipTimedPrompt, 0);
    }
}

TEST(TimedSnapshotsDialog, TheErrorSpeaksTheCurrentLanguage)
{
    // The prompt takes its error text from key 016 and the box title from key 010 of the pack
    // named in LanguageFile. The pack is chosen before the dialog is built.
    Program p;
    p.folder.write(QStringLiteral("Lang/Deutsch.ini"),
                   pack("016=Bitte eine Zahl von 1000 bis 60000.\r\n010=Fehler\r\n"));
    p.s.LanguageFile = QStringLiteral("Deutsch.ini");
    TimedSnapshotsDialog d(p.s, p.reader);
    d.PrepareOpening();
    // "5" lies below 1000, so OK must refuse it.
    d.milliseconds->setText(QStringLiteral("5"));
    d.OKButton->click();
    ASSERT_EQ(p.ui.messages.size(), 1);
    EXPECT_EQ(p.ui.messages[0].text, "Bitte eine Zahl von 1000 bis 60000.");
    EXPECT_EQ(p.ui.messages[0].title, "Fehler");
}

TEST(TimedSnapshotsDialog, EnterAcceptsEscAndTheCloseBoxCancel)
{
    Program p;
    TimedSnapshotsDialog d(p.s, p.reader);

    d.PrepareOpening();
    d.show();
    d.milliseconds->setText(QStringLiteral("4000"));
    // Return in the field triggers the default OK button, which accepts and hides the dialog.
    QTest::keyClick(d.milliseconds, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Answer(), QString("4000"));
    EXPECT_FALSE(d.isVisible());

    d.PrepareOpening();
    d.show();
    // Escape rejects, leaves Answer empty, and hides the dialog.
    QTest::keyClick(d.milliseconds, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.Answer(), std::nullopt);
    EXPECT_FALSE(d.isVisible());

    // An answer given before does not outlive a later close.
    d.PrepareOpening();
    d.show();
    d.milliseconds->setText(QStringLiteral("4000"));
    QTest::keyClick(d.milliseconds, Qt::Key_Return);
    ASSERT_EQ(d.Answer(), QString("4000"));
    d.PrepareOpening();
    d.show();
    d.close();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(d.Answer(), std::nullopt);
    // Even after an accepted answer, the prompt itself never changes the stored interval.
    EXPECT_EQ(p.s.TimedInterval, 5000);
}

// ---------------------------------------------------------------- options

struct Options : Program {
    // The lambda reads this flag at each call, so a test can flip it between openings and the
    // dialog answers "is a disc showing" with the new value.
    bool showing = false;
    // Program is the base class, so its s and reader already exist when d is built from them.
    OptionsDialog d{s, reader, [this] { return showing; }};
    // The packs are added after d is built, yet they still show, because the list is read at each
    // PrepareOpening. The lower-case "deutsch" tests how the list is sorted.
    Options() { addPacks({QStringLiteral("English.ini"), QStringLiteral("Zulu.ini"), QStringLiteral("deutsch.ini")}); }
};

TEST(OptionsDialog, DesignMatchesTheTwipsLayout)
{
    AppFont design(8);
    Options o;
    OptionsDialog& d = o.d;
    // The fixed 402 by 280 window is checked the same way as the prompt's.
    EXPECT_EQ(d.size(), QSize(402, 280));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(d.windowTitle(), "Options");
    EXPECT_EQ(d.languageFrame->geometry(), QRect(8, 8, 385, 57));
    EXPECT_EQ(d.snapshotsFrame->geometry(), QRect(8, 72, 385, 169));
    // The language list and the interval field are children of their frames, so their rectangles
    // are relative to those frames.
    EXPECT_EQ(d.availableLanguages->parentWidget(), d.languageFrame);
    EXPECT_EQ(d.availableLanguages->geometry(), QRect(112, 24, 121, 21));
    EXPECT_EQ(d.milliseconds->parentWidget(), d.snapshotsFrame);
    EXPECT_EQ(d.milliseconds->geometry(), QRect(144, 133, 65, 19));
    EXPECT_EQ(d.OKButton->geometry(), QRect(224, 248, 81, 25));
    EXPECT_EQ(d.CancelButton->geometry(), QRect(312, 248, 81, 25));
    // The list is not editable, so only a listed pack can be chosen.
    EXPECT_FALSE(d.availableLanguages->isEditable());
    EXPECT_EQ(items(d.imageFormats), QStringList({"PNG", "JPG"}));
    EXPECT_TRUE(d.snapshotPath->isReadOnly());
    EXPECT_TRUE(d.OKButton->isDefault());
    // The folder browser is a child that stays hidden inside the dialog. Its caption is still
    // checked.
    EXPECT_FALSE(d.FolderBrowse1->isVisibleTo(&d));
    EXPECT_EQ(d.FolderBrowse1->Caption(), "Folder Browser");
    // The exact default of key 78, including the missing blank before "input".
    EXPECT_EQ(d.inputBoxCheck->text(), "Do not show \"Timed Snapshot\"input box again");
    EXPECT_EQ(d.languageLabel->text(), "Select Language:");
    EXPECT_EQ(d.snapshotsBrowse->text(), "&Browse...");
    EXPECT_EQ(d.valueTitle->text(), "Use this value instead:");
}

TEST(OptionsDialog, OpeningShowsTheCurrentSettings)
{
    Options o;
    o.s.ImageFormat = ImageFormat::Jpeg;
    o.s.SkipTimedPrompt = 1;
    o.s.TimedInterval = 42000;
    o.s.LanguageFile = QStringLiteral("Zulu.ini");
    o.d.PrepareOpening();
    // The sort ignores case, so "deutsch" comes first, and each name is shown without its ".ini".
    EXPECT_EQ(items(o.d.availableLanguages), QStringList({"deutsch", "English", "Zulu"}));
    EXPECT_EQ(o.d.availableLanguages->currentText(), "Zulu");
    // Jpeg is shown as the second entry, "JPG".
    EXPECT_EQ(o.d.imageFormats->currentText(), "JPG");
    EXPECT_EQ(o.d.snapshotPath->text(), o.s.SnapshotPath);
    EXPECT_EQ(o.d.snapshotPrefix->text(), "IMG_");
    EXPECT_TRUE(o.d.inputBoxCheck->isChecked());
    EXPECT_EQ(o.d.milliseconds->text(), "42000");
    EXPECT_TRUE(o.d.milliseconds->isEnabled());
    // Every opening starts at Keep.
    EXPECT_EQ(o.d.DiscAfter(), DiscAfterOptions::Keep);

    o.s.ImageFormat = ImageFormat::Png;
    o.s.SkipTimedPrompt = 0;
    o.d.PrepareOpening();
    EXPECT_EQ(o.d.imageFormats->currentText(), "PNG");
    EXPECT_FALSE(o.d.inputBoxCheck->isChecked());
    // With SkipTimedPrompt at 0, the field, its title and its unit label are greyed.
    for (QWidget* w : {static_cast<QWidget*>(o.d.milliseconds), static_cast<QWidget*>(o.d.valueTitle),
                       static_cast<QWidget*>(o.d.millisecondsLabel)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Clicking the box enables all three at once, so they follow the box's toggling and not only
    // the opening.
    o.d.inputBoxCheck->click();
    EXPECT_TRUE(o.d.milliseconds->isEnabled());
    EXPECT_TRUE(o.d.valueTitle->isEnabled());
    EXPECT_TRUE(o.d.millisecondsLabel->isEnabled());
}

TEST(OptionsDialog, OkStoresAllSixAndRewritesConfig)
{
    Options o;
    // The stale file must be replaced as a whole, not appended to.
    o.folder.write(QStringLiteral("Config.cfg"), "old contents\r\n");
    o.d.PrepareOpening();
    // Index 1 of the format list is JPG.
    o.d.availableLanguages->setCurrentIndex(2); // Zulu
    o.d.imageFormats->setCurrentIndex(1);
    o.d.snapshotPrefix->setText(QStringLiteral("snap"));
    o.d.inputBoxCheck->setChecked(true);
    // A valid decimal text is stored rounded: 2500.5 becomes 2500.
    o.d.milliseconds->setText(QStringLiteral("2500.5"));
    o.d.OKButton->click();

    EXPECT_TRUE(o.ui.messages.isEmpty());
    EXPECT_EQ(o.d.result(), QDialog::Accepted);
    EXPECT_EQ(o.d.DiscAfter(), DiscAfterOptions::Keep);
    EXPECT_EQ(o.s.LanguageFile, "Zulu.ini");
    EXPECT_EQ(o.s.ImageFormat, ImageFormat::Jpeg);
    EXPECT_EQ(o.s.SnapshotPrefix, "snap");
    EXPECT_EQ(o.s.SkipTimedPrompt, 1);
    EXPECT_EQ(o.s.TimedInterval, 2500);
    // There are six lines, one per setting, each ending in CR LF. The numeric lines carry a blank
    // on each side, as in " 2500 ". The prefix, the path and the language file name are written as
    // they are.
    const QByteArray expected = " 1 \r\n" + o.s.SnapshotPath.toUtf8() + "\r\nsnap\r\n 1 \r\n 2500 \r\nZulu.ini\r\n";
    EXPECT_EQ(o.folder.read(QStringLiteral("Config.cfg")), expected);

    // Halves go to the even neighbour.
    o.d.PrepareOpening();
    o.d.milliseconds->setText(QStringLiteral("2501.5"));
    o.d.OKButton->click();
    EXPECT_EQ(o.s.TimedInterval, 2502);
}

// One refused input: the interval and prefix typed, and the message text and title the refusal
// must show.
struct Refusal {
    const char* interval;
    const char* prefix;
    QString text;
    QString title;
};

TEST(OptionsDialog, EachRefusalShowsItsMessageAndChangesNothing)
{
    // The interval is checked before the prefix. A prefix of five characters gets the length
    // message because four is the limit. Empty text, lone dots, separators, wildcards, a tab and
    // control bytes get the bad-prefix message.
    const Refusal cases[] = {
        {"999", "IMG_", kIntervalError, "Error"},
        {"60001", "IMG_", kIntervalError, "Error"},
        {"1000.0", "IMG_", kIntervalError, "Error"},
        {"", "IMG_", kIntervalError, "Error"},
        {"999", "ABCDE", kIntervalError, "Error"},     // the interval is tested first
        {"5000", "ABCDE", kPrefixLong, "Error"},
        {"5000", "", kPrefixBad, "Error"},
        {"5000", "?", kPrefixBad, "Error"},
        {"5000", "a/b", kPrefixBad, "Error"},
        {"5000", "..", kPrefixBad, "Error"},
        {"5000", ".", kPrefixBad, "Error"},
        {"5000", "a*", kPrefixBad, "Error"},
        {"5000", "a\tb", kPrefixBad, "Error"},
        {"5000", "\x01", kPrefixBad, "Error"},
        {"5000", "a:b", kPrefixBad, "Error"},
    };
    for (const Refusal& c : cases) {
        Options o;
        // With a disc showing, a refused OK must still ask no reload question; the single recorded
        // message proves it.
        o.showing = true;
        o.d.PrepareOpening();
        o.d.show();
        // Picking deutsch and JPG means the checks below, that LanguageFile is still English.ini
        // and ImageFormat still Png, prove nothing from the form was stored.
        o.d.availableLanguages->setCurrentIndex(0);
        o.d.imageFormats->setCurrentIndex(1);
        o.d.milliseconds->setText(QString::fromLatin1(c.interval));
        o.d.snapshotPrefix->setText(QString::fromLatin1(c.prefix));
        o.d.OKButton->click();
        const std::string what = std::string(c.interval) + " / " + c.prefix;
        ASSERT_EQ(o.ui.messages.size(), 1) << what;
        EXPECT_EQ(o.ui.messages[0].text, c.text) << what;
        EXPECT_EQ(o.ui.messages[0].title, c.title) << what;
        EXPECT_EQ(o.ui.messages[0].icon, MsgIcon::Critical) << what;
        EXPECT_TRUE(o.d.isVisible()) << what;
        EXPECT_EQ(o.d.snapshotPrefix->text(), QString::fromLatin1(c.prefix)) << "input stays in place";
        EXPECT_EQ(o.d.milliseconds->text(), QString::fromLatin1(c.interval));
        EXPECT_EQ(o.s.ImageFormat, ImageFormat::Png) << what;
        EXPECT_EQ(o.s.SnapshotPrefix, "IMG_") << what;
        EXPECT_EQ(o.s.LanguageFile, "English.ini") << what;
        // A refusal writes no Config.cfg.
        EXPECT_FALSE(o.folder.exists(QStringLiteral("Config.cfg"))) << what;
    }
}

// The interval message uses key 014 and the title key 010, both translated. The two prefix
// messages use keys 033 and 015 for their texts but keep the fixed English title "Error".
TEST(OptionsDialog, FixedTitlesStayEnglishWhileLookedUpTextsAreTranslated)
{
    Options o;
    o.folder.write(QStringLiteral("Lang/Deutsch.ini"),
                   pack("010=Fehler\r\n014=Zeit falsch\r\n033=Zu lang\r\n015=Ungueltig\r\n"));
    o.s.LanguageFile = QStringLiteral("Deutsch.ini");
    o.d.PrepareOpening();
    // "1" lies below the range, so this OK is refused.
    o.d.milliseconds->setText(QStringLiteral("1"));
    o.d.OKButton->click();
    o.d.milliseconds->setText(QStringLiteral("1000"));
    // A valid interval moves the check on to the prefix, which has five characters here.
    o.d.snapshotPrefix->setText(QStringLiteral("ABCDE"));
    o.d.OKButton->click();
    // "|" passes the length limit but is not allowed in a file name.
    o.d.snapshotPrefix->setText(QStringLiteral("|"));
    o.d.OKButton->click();
    ASSERT_EQ(o.ui.messages.size(), 3);
    EXPECT_EQ(o.ui.messages[0].text, "Zeit falsch");
    EXPECT_EQ(o.ui.messages[0].title, "Fehler");
    EXPECT_EQ(o.ui.messages[1].text, "Zu lang");
    EXPECT_EQ(o.ui.messages[1].title, "Error");
    EXPECT_EQ(o.ui.messages[2].text, "Ungueltig");
    EXPECT_EQ(o.ui.messages[2].title, "Error");
}

TEST(OptionsDialog, ValidPrefixesPassWithoutTouchingTheWorkingFolder)
{
    // A file named like the prefix in the working folder must survive, and no
    // probe file may be left behind.
    TempFolder cwd;
    // A file named like one of the prefixes must still exist with the same content afterwards.
    cwd.write(QStringLiteral("snap"), "keep me");
    const QString old = QDir::currentPath();
    // The test stops here if the change of folder failed, so the checks never run against a wrong
    // working folder.
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    // The prefixes include a blank and a UTF-8 text with non-ASCII bytes.
    for (const char* prefix : {"IMG_", "a", "snap", "a b", "\xc3\xa9t\xc3\xa9"}) {
        Options o;
        o.d.PrepareOpening();
        o.d.snapshotPrefix->setText(QString::fromUtf8(prefix));
        o.d.OKButton->click();
        EXPECT_TRUE(o.ui.messages.isEmpty()) << prefix;
        EXPECT_EQ(o.s.SnapshotPrefix, QString::fromUtf8(prefix));
    }
    // Hidden entries are listed too, so a leftover hidden probe file would also fail this check.
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"snap"}));
    EXPECT_EQ(cwd.read(QStringLiteral("snap")), "keep me");
    QDir::setCurrent(old);
}

TEST(OptionsDialog, PrefixRules)
{
    // The OK step applies the one safe-file-name rule (IsSafeFileName) to the prefix.
    const struct { const char* prefix; bool ok; } cases[] = {
        {"IMG_", true}, {"a", true}, {"snap", true}, {"...a", true}, {"a.b", true},
        {"", false}, {".", false}, {"..", false}, {"?", false}, {"a/b", false}, {"a\\b", false},
        {"<", false}, {">", false}, {":", false}, {"\"", false}, {"|", false}, {"a*", false},
        {"\n", false}, {"\x7f", false}, {"\xc2\x85", false}, // C1 control NEL
    };
    for (const auto& c : cases) {
        Options o;
        o.d.PrepareOpening();
        o.d.snapshotPrefix->setText(QString::fromUtf8(c.prefix));
        o.d.OKButton->click();
        // Calling IsSafeFileName directly pins the rule itself as well as the dialog's decision.
        EXPECT_EQ(IsSafeFileName(QString::fromUtf8(c.prefix)), c.ok) << c.prefix;
        if (c.ok) {
            EXPECT_TRUE(o.ui.messages.isEmpty()) << c.prefix;
            EXPECT_EQ(o.s.SnapshotPrefix, QString::fromUtf8(c.prefix));
        } else {
            ASSERT_EQ(o.ui.messages.size(), 1) << c.prefix;
            EXPECT_EQ(o.ui.messages[0].text, kPrefixBad) << c.prefix;
            EXPECT_EQ(o.s.SnapshotPrefix, "IMG_") << c.prefix;
        }
    }
}

TEST(OptionsDialog, LanguageListIsSortedAndShowsNamesWithoutIni)
{
    Options o;
    // None of these three may be listed: the wrong extension, an upper-case ".INI", and a folder
    // named like a pack.
    o.folder.write(QStringLiteral("Lang/Readme.txt"), "not a pack");
    o.folder.write(QStringLiteral("Lang/Shout.INI"), pack(""));       // not "*.ini": could not be stored back
    QDir(o.folder.path()).mkpath(QStringLiteral("Lang/Folder.ini"));  // a folder, not a pack
    o.d.PrepareOpening();
    EXPECT_EQ(items(o.d.availableLanguages), QStringList({"deutsch", "English", "Zulu"}));
    EXPECT_EQ(o.d.availableLanguages->currentText(), "English");

    // Each opening lists afresh, once per pack.
    o.addPacks({QStringLiteral("Bokmal.ini")});
    o.d.PrepareOpening();
    EXPECT_EQ(items(o.d.availableLanguages), QStringList({"Bokmal", "deutsch", "English", "Zulu"}));

    // Index 1 is now deutsch. The stored name gets ".ini" back and keeps its lower case.
    o.d.availableLanguages->setCurrentIndex(1);
    o.d.OKButton->click();
    EXPECT_EQ(o.s.LanguageFile, "deutsch.ini");
}

TEST(OptionsDialog, AMissingPackFallsBackToEnglishEvenOnCancel)
{
    // "english.ini" does not match the listed "English.ini", so PrepareOpening resets LanguageFile
    // to "English.ini" at once. Cancel does not undo this, but it writes no Config.cfg.
    Options o;
    o.s.LanguageFile = QStringLiteral("english.ini"); // the comparison respects case
    o.d.PrepareOpening();
    EXPECT_EQ(o.s.LanguageFile, "English.ini");
    EXPECT_EQ(o.d.availableLanguages->currentText(), "English");
    o.d.CancelButton->click();
    EXPECT_EQ(o.s.LanguageFile, "English.ini");
    EXPECT_FALSE(o.folder.exists(QStringLiteral("Config.cfg")));
}

TEST(OptionsDialog, WithoutEnglishTheFirstPackIsSelected)
{
    Program p;
    p.addPacks({QStringLiteral("Zulu.ini"), QStringLiteral("Afrikaans.ini")});
    // Gone.ini is missing. LanguageFile still becomes English.ini although no such pack exists,
    // while the list selects its first entry, Afrikaans. OK then stores that selection.
    p.s.LanguageFile = QStringLiteral("Gone.ini");
    OptionsDialog d(p.s, p.reader, [] { return false; });
    d.PrepareOpening();
    EXPECT_EQ(p.s.LanguageFile, "English.ini");
    EXPECT_EQ(d.availableLanguages->currentText(), "Afrikaans");
    d.OKButton->click();
    EXPECT_EQ(p.s.LanguageFile, "Afrikaans.ini");
}

TEST(OptionsDialog, WithoutPacksTheListIsEmptyAndTheLanguageIsKept)
{
    // The test runs once with no Lang folder at all and once with an empty one.
    for (bool makeFolder : {false, true}) {
        Program p;
        if (makeFolder)
            QDir(p.folder.path()).mkpath(QStringLiteral("Lang"));
        p.s.LanguageFile = QStringLiteral("Klingon.ini");
        OptionsDialog d(p.s, p.reader, [] { return false; });
        d.PrepareOpening();
        EXPECT_EQ(d.availableLanguages->count(), 0);
        d.snapshotPrefix->setText(QStringLiteral("xy"));
        // With an empty list, OK keeps LanguageFile as it was and writes it as the last line of
        // Config.cfg.
        d.OKButton->click();
        EXPECT_TRUE(p.ui.messages.isEmpty());
        EXPECT_EQ(p.s.LanguageFile, "Klingon.ini");
        EXPECT_EQ(p.s.SnapshotPrefix, "xy");
        EXPECT_TRUE(p.folder.read(QStringLiteral("Config.cfg")).endsWith("\r\nKlingon.ini\r\n"));
    }
}

TEST(OptionsDialog, TheGreyedIntervalIsStillTestedAndStored)
{
    Options o;
    o.d.PrepareOpening();
    // The interval is greyed because the fixture's SkipTimedPrompt is 0.
    ASSERT_FALSE(o.d.milliseconds->isEnabled());
    o.d.milliseconds->setText(QStringLiteral("abc"));
    // A greyed field is still validated, so "abc" is refused.
    o.d.OKButton->click();
    ASSERT_EQ(o.ui.messages.size(), 1);
    EXPECT_EQ(o.ui.messages[0].text, kIntervalError);

    o.d.milliseconds->setText(QStringLiteral("7000"));
    // The second OK passes with no new message; 7000 is stored while the box stays unticked.
    o.d.OKButton->click();
    EXPECT_EQ(o.ui.messages.size(), 1);
    EXPECT_EQ(o.s.TimedInterval, 7000);
    EXPECT_EQ(o.s.SkipTimedPrompt, 0);
}

TEST(OptionsDialog, ReloadIsAskedOnlyWhileADiscShowsAndNeverCarriedOver)
{
    Options o;
    const QString question =
        QStringLiteral("Some changes need the video to be reloaded. Do you want to reload the video?");

    o.d.PrepareOpening();
    o.d.OKButton->click();
    EXPECT_TRUE(o.ui.messages.isEmpty()) << "no disc showing, no question";
    EXPECT_EQ(o.d.DiscAfter(), DiscAfterOptions::Keep);
    // OK rewrites Config.cfg even when no question is asked.
    EXPECT_TRUE(o.folder.exists(QStringLiteral("Config.cfg")));

    o.showing = true;
    // The recording seam hands these answers to the next question boxes in order.
    o.ui.answers = {MsgResult::Yes};
    o.d.PrepareOpening();
    o.d.OKButton->click();
    ASSERT_EQ(o.ui.messages.size(), 1);
    EXPECT_EQ(o.ui.messages[0].text, question);
    EXPECT_EQ(o.ui.messages[0].title, "Warning");
    EXPECT_EQ(o.ui.messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(o.ui.messages[0].buttons, MsgButtons::YesNo);
    // Yes sets Reopen; a later PrepareOpening puts it back to Keep.
    EXPECT_EQ(o.d.DiscAfter(), DiscAfterOptions::Reopen);

    o.ui.answers = {MsgResult::No};
    o.d.PrepareOpening();
    EXPECT_EQ(o.d.DiscAfter(), DiscAfterOptions::Keep);
    o.d.OKButton->click();
    EXPECT_EQ(o.ui.messages.size(), 2);
    EXPECT_EQ(o.d.DiscAfter(), DiscAfterOptions::Keep);

    // After a Yes, a Cancel or an unasked OK brings no reload either.
    o.ui.answers = {MsgResult::Yes};
    o.d.PrepareOpening();
    o.d.OKButton->click();
    ASSERT_EQ(o.d.DiscAfter(), DiscAfterOptions::Reopen);
    o.d.PrepareOpening();
    // Cancel also resets DiscAfter to Keep, as does an OK with no disc showing.
    o.d.CancelButton->click();
    EXPECT_EQ(o.d.DiscAfter(), DiscAfterOptions::Keep);
    o.showing = false;
    o.d.PrepareOpening();
    o.d.OKButton->click();
    EXPECT_EQ(o.d.DiscAfter(), DiscAfterOptions::Keep);
}

TEST(OptionsDialog, CancelEscAndCloseBoxDiscardEveryEdit)
{
    // Way 0 is the Cancel button, 1 is Escape in the prefix field, and 2 is the close box. With a
    // disc showing, none of them may ask the reload question.
    for (int way = 0; way < 3; ++way) {
        Options o;
        o.showing = true;
        // A copy of the settings is taken before any edit, so each field can be compared
        // afterwards.
        const Settings before = o.s;
        o.d.PrepareOpening();
        o.d.show();
        o.d.availableLanguages->setCurrentIndex(2);
        o.d.imageFormats->setCurrentIndex(1);
        o.d.snapshotPrefix->setText(QStringLiteral("new"));
        o.d.inputBoxCheck->setChecked(true);
        o.d.milliseconds->setText(QStringLiteral("9000"));
        if (way == 0)
            o.d.CancelButton->click();
        else if (way == 1)
            QTest::keyClick(o.d.snapshotPrefix, Qt::Key_Escape);
        else
            o.d.close();
        EXPECT_FALSE(o.d.isVisible()) << way;
        EXPECT_EQ(o.d.result(), QDialog::Rejected) << way;
        EXPECT_EQ(o.d.DiscAfter(), DiscAfterOptions::Keep) << way;
        EXPECT_TRUE(o.ui.messages.isEmpty()) << way;
        EXPECT_EQ(o.s.LanguageFile, before.LanguageFile);
        EXPECT_EQ(o.s.ImageFormat, before.ImageFormat);
        EXPECT_EQ(o.s.SnapshotPrefix, before.SnapshotPrefix);
        EXPECT_EQ(o.s.SkipTimedPrompt, before.SkipTimedPrompt);
        EXPECT_EQ(o.s.TimedInterval, before.TimedInterval);
        EXPECT_FALSE(o.folder.exists(QStringLiteral("Config.cfg"))) << way;
    }
}

TEST(OptionsDialog, EnterConfirms)
{
    Options o;
    o.d.PrepareOpening();
    o.d.show();
    o.d.snapshotPrefix->setText(QStringLiteral("ent"));
    // Return in a line edit triggers the default OK button.
    QTest::keyClick(o.d.snapshotPrefix, Qt::Key_Return);
    EXPECT_EQ(o.d.result(), QDialog::Accepted);
    EXPECT_EQ(o.s.SnapshotPrefix, "ent");
}

TEST(OptionsDialog, AFailedSaveIsReportedOnceAndTheValuesStayInMemory)
{
    // A program folder below a regular file can never hold Config.cfg, even for root.
    Program p;
    p.folder.write(QStringLiteral("plain"), "a file");
    // The program folder is placed below a regular file, so the write of Config.cfg must fail.
    p.s.Paths = ProgramPaths::Portable(p.folder.file(QStringLiteral("plain/program")));
    p.ui.answers = {MsgResult::Yes};
    OptionsDialog d(p.s, p.reader, [] { return true; });
    d.PrepareOpening();
    d.snapshotPrefix->setText(QStringLiteral("kept"));
    d.milliseconds->setText(QStringLiteral("8000"));
    d.OKButton->click();

    // First one critical error about saving; then the reload question still comes and is answered
    // Yes.
    ASSERT_EQ(p.ui.messages.size(), 2);
    EXPECT_EQ(p.ui.messages[0].text, "The settings could not be saved.");
    EXPECT_EQ(p.ui.messages[0].title, "Error");
    EXPECT_EQ(p.ui.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(p.ui.messages[1].buttons, MsgButtons::YesNo) << "the dialog goes on closing";
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.DiscAfter(), DiscAfterOptions::Reopen);
    EXPECT_EQ(p.s.SnapshotPrefix, "kept");
    EXPECT_EQ(p.s.TimedInterval, 8000);
}

TEST(OptionsDialog, BrowsePutsTheChosenFolderIntoThePath)
{
    Options o;
    TempFolder chosen;
    o.d.PrepareOpening();
    o.d.show();
    bool disabledWhileBrowsing = false;
    QString answer = chosen.path();
    // SetDialog replaces the folder picker with this function. Its return value becomes the path,
    // and an empty return counts as cancelled. The test also records whether Options was disabled
    // while the picker ran.
    o.d.FolderBrowse1->SetDialog([&](const BrowseRequest&) {
        disabledWhileBrowsing = !o.d.isEnabled();
        return answer;
    });
    o.d.snapshotsBrowse->click();
    EXPECT_TRUE(disabledWhileBrowsing);
    EXPECT_TRUE(o.d.isEnabled());
    EXPECT_EQ(o.d.snapshotPath->text(), chosen.path());

    answer.clear(); // cancelled
    o.d.snapshotsBrowse->click();
    // A cancelled browse leaves the earlier path in place and enables the dialog again.
    EXPECT_EQ(o.d.snapshotPath->text(), chosen.path());
    EXPECT_TRUE(o.d.isEnabled());

    o.d.OKButton->click();
    EXPECT_EQ(o.s.SnapshotPath, chosen.path());
}

TEST(OptionsDialog, TheRealFolderDialogStaysUsableWhileTheOptionsAreDisabled)
{
    Options o;
    TempFolder chosen;
    o.d.PrepareOpening();
    o.d.show();
    bool usable = false;
    // onExec runs instead of the modal loop of each dialog the seam shows. Only the real file
    // dialog is answered; anything else is rejected.
    o.ui.onExec = [&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files)
            return int(QDialog::Rejected);
        // The file dialog must stay enabled even though the Options dialog behind it is disabled.
        usable = files->isEnabled() && !o.d.isEnabled();
        files->selectFile(chosen.path());
        return int(QDialog::Accepted);
    };
    o.d.snapshotsBrowse->click();
    EXPECT_TRUE(usable);
    // The chosen folder arrives in cleaned form, so the expected value goes through
    // QDir::cleanPath too.
    EXPECT_EQ(o.d.snapshotPath->text(), QDir::cleanPath(chosen.path()));
    EXPECT_TRUE(o.d.isEnabled());
}

TEST(OptionsDialog, ChangesFromThePromptShowAtTheNextOpening)
{
    Options o;
    TimedSnapshotsDialog prompt(o.s, o.reader);
    prompt.PrepareOpening();
    prompt.milliseconds->setText(QStringLiteral("3000"));
    prompt.Check1->setChecked(true);
    // The prompt's OK sets SkipTimedPrompt to 1 in the settings the two dialogs share.
    prompt.OKButton->click();
    o.s.TimedInterval = 3000; // what the caller does with the accepted text
    o.d.PrepareOpening();
    EXPECT_TRUE(o.d.inputBoxCheck->isChecked());
    EXPECT_EQ(o.d.milliseconds->text(), "3000");
}

} // namespace
