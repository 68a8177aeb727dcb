// The About box and Help > How To Use? with real widgets, real packs and
// real help files in a temporary program folder; what the desktop is asked
// to open is recorded by the Ui seam.
#include "fontfit.h"
#include "about/aboutform.h"
#include "about/help.h"
#include "settings/languagereader.h"
#include "settings/settings.h"

#include "support/programfixture.h"
#include "support/recordingui.h"
#include "support/tempfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::RecordingUi;
using framelift::test::TempFolder;
using framelift::test::AppFont;
using framelift::test::expectTextsFit;

namespace {

const QString kDescription = QStringLiteral(
    "Use this easy-to-use application to easily and effectively extract or capture images from "
    "your favorite DVD-Video discs. You can extract one image while playing your favorite movie ad "
    "also you can extract a portion of the DVD-Video.");

using Program = framelift::test::ProgramFixture;

// A one-colour pixmap, so the icon the box shows can be identified from a single pixel.
QIcon solidIcon(Qt::GlobalColor color)
{
    QPixmap pm(32, 32);
    pm.fill(color);
    return QIcon(pm);
}

// Reads the middle pixel of the label's pixmap, which is enough to tell the solid test icons
// apart.
QColor centreOf(const QLabel* label)
{
    const QImage img = label->pixmap().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

TEST(AboutForm, EnglishTextsAndLayout)
{
    // The exact geometries below are checked under an 8-pixel application font.
    AppFont design(8);
    Program p;
    AboutForm about(p.reader, solidIcon(Qt::red));
    EXPECT_EQ(about.windowTitle(), "About Framelift");
    EXPECT_EQ(about.lblTitle->text(), "Framelift");
    EXPECT_EQ(about.lblVersion->text(), "Version 1.1.0.0");
    EXPECT_EQ(about.lblDescription->text(), kDescription);
    EXPECT_TRUE(about.lblDescription->wordWrap());
    EXPECT_EQ(about.SCLabel1->text(), "https://framelift.example");
    EXPECT_EQ(about.SCLabel2->text(), "support@framelift.example");
    EXPECT_EQ(about.cmdOK->text(), "&OK");
    EXPECT_TRUE(about.cmdOK->isDefault());
    // 382 x 237 is 5730 x 3555 twips at 15 twips per pixel, the same ratio the next test expects
    // at larger fonts.
    EXPECT_EQ(about.size(), QSize(382, 237));
    // Equal minimum and maximum sizes mean the box cannot be resized.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_FALSE(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(about.picIcon->geometry(), QRect(16, 16, 36, 36));
    EXPECT_EQ(about.lblDescription->geometry(), QRect(72, 80, 265, 81));
    EXPECT_EQ(about.cmdOK->geometry(), QRect(283, 208, 84, 23));
}

TEST(AboutForm, TheLayoutGrowsWithTheFontSoTextsFit)
{
    // Each font size gets a fresh fixture and form, so nothing from an earlier size carries over.
    for (int pixels : {11, 14, 20}) {
        AppFont font(pixels);
        Program p;
        AboutForm about(p.reader, QIcon());
        SCOPED_TRACE(pixels);
        expectTextsFit(about);
        // 5730 / 3555 is about 1.612; rounding each side separately lets the ratio drift slightly,
        // hence the 0.01 tolerance.
        EXPECT_NEAR(about.width() / double(about.height()), 5730.0 / 3555.0, 0.01);
    }
}

TEST(AboutForm, TextsFollowTheLanguageAtCreation)
{
    Program p;
    // Keys 51, 52 and 53 supply the title word, the version word and the description. The literal
    // is split after the hex escape because b and e are hex digits and would otherwise be read
    // into it.
    p.writePack(QStringLiteral("Deutsch.ini"),
                "51=\xc3\x9c" "ber\r\n52=Fassung\r\n53=Bilder von DVDs speichern.\r\n");
    AboutForm english(p.reader, QIcon());
    // The language changes only after the English form already exists.
    p.s.LanguageFile = QStringLiteral("Deutsch.ini");
    AboutForm german(p.reader, QIcon());
    EXPECT_EQ(german.windowTitle(), QString::fromUtf8("\xc3\x9c" "ber Framelift"));
    EXPECT_EQ(german.lblVersion->text(), "Fassung 1.1.0.0");
    EXPECT_EQ(german.lblDescription->text(), "Bilder von DVDs speichern.");
    // The program's name is not translated.
    EXPECT_EQ(german.lblTitle->text(), "Framelift");
    // A box built earlier keeps its texts until it is recreated.
    EXPECT_EQ(english.windowTitle(), "About Framelift");
}

TEST(AboutForm, ShowsTheMainWindowIcon)
{
    Program p;
    AboutForm about(p.reader, solidIcon(Qt::red));
    EXPECT_EQ(centreOf(about.picIcon), QColor(Qt::red));
    // Changing the window icon after construction must update the picture too.
    about.setWindowIcon(solidIcon(Qt::blue));
    EXPECT_EQ(centreOf(about.picIcon), QColor(Qt::blue));
}

TEST(AboutForm, LinksOpenTheWebSiteAndANewMail)
{
    Program p;
    AboutForm about(p.reader, QIcon());
    about.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.ui.opened.isEmpty()) << "opening the box follows no link";

    // Clicking the address label opens it as written; clicking the mail label opens it as a mailto
    // address.
    QTest::mouseClick(about.SCLabel1, Qt::LeftButton);
    QTest::mouseClick(about.SCLabel2, Qt::LeftButton);
    ASSERT_EQ(p.ui.opened.size(), 2);
    EXPECT_EQ(p.ui.opened[0], QUrl("https://framelift.example"));
    EXPECT_EQ(p.ui.opened[1], QUrl("mailto:support@framelift.example"));

    // Reaching a link with Tab follows it; the focus coming back with the
    // window does not.
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    // Tab focus on the mail label opens it, but focus returning with the window to the web label
    // opens nothing, so exactly one more address is recorded.
    QCoreApplication::sendEvent(about.SCLabel2, &tab);
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(about.SCLabel1, &back);
    ASSERT_EQ(p.ui.opened.size(), 3);
    EXPECT_EQ(p.ui.opened[2], QUrl("mailto:support@framelift.example"));

    // A failed open is not reported.
    p.ui.openResult = false;
    // The open is still attempted and recorded (a fourth entry), but no message box follows.
    QTest::mouseClick(about.SCLabel1, Qt::LeftButton);
    EXPECT_EQ(p.ui.opened.size(), 4);
    EXPECT_TRUE(p.ui.messages.isEmpty());
}

TEST(AboutForm, OkEnterAndEscClose)
{
    Program p;
    // Way 0 clicks OK, way 1 presses Return (handled by the default button), way 2 presses Esc;
    // each way uses a fresh form.
    for (int way = 0; way < 3; ++way) {
        AboutForm about(p.reader, QIcon());
        about.show();
        if (way == 0)
            about.cmdOK->click();
        else
            QTest::keyClick(&about, way == 1 ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_FALSE(about.isVisible()) << way;
    }
    // None of the three ways of closing opened an address.
    EXPECT_TRUE(p.ui.opened.isEmpty());
}

// ---------------------------------------------------------------- help

TEST(Help, PrefersTheChmThenTheHtmlOfThePack)
{
    Program p;
    // With both pages present the .chm is opened; once it is removed, the .html is opened.
    p.folder.write(QStringLiteral("English.chm"), "chm");
    p.folder.write(QStringLiteral("English.html"), "<html></html>");
    EXPECT_TRUE(OpenHelpFile(p.s, p.reader));
    QFile::remove(p.folder.file(QStringLiteral("English.chm")));
    EXPECT_TRUE(OpenHelpFile(p.s, p.reader));
    ASSERT_EQ(p.ui.opened.size(), 2);
    EXPECT_EQ(p.ui.opened[0], QUrl::fromLocalFile(p.folder.file(QStringLiteral("English.chm"))));
    EXPECT_EQ(p.ui.opened[1], QUrl::fromLocalFile(p.folder.file(QStringLiteral("English.html"))));
    EXPECT_TRUE(p.ui.messages.isEmpty());
}

TEST(Help, FollowsTheLanguageChosenLast)
{
    Program p;
    // English has only an .html page and Deutsch only a .chm, so the Deutsch.chm opened here can
    // only come from the chosen pack.
    p.folder.write(QStringLiteral("English.html"), "en");
    p.folder.write(QStringLiteral("Deutsch.chm"), "de");
    p.s.LanguageFile = QStringLiteral("Deutsch.ini");
    EXPECT_TRUE(OpenHelpFile(p.s, p.reader));
    ASSERT_EQ(p.ui.opened.size(), 1);
    EXPECT_EQ(p.ui.opened[0], QUrl::fromLocalFile(p.folder.file(QStringLiteral("Deutsch.chm"))));
}

TEST(Help, AMissingFileIsReportedInTheCurrentLanguage)
{
    Program p;
    // With no help page at all, the English error text and title are shown.
    EXPECT_FALSE(OpenHelpFile(p.s, p.reader));
    // Keys 019 and 010 give the German error text and title.
    p.writePack(QStringLiteral("Deutsch.ini"), "019=Hilfedatei fehlt.\r\n010=Fehler\r\n");
    p.s.LanguageFile = QStringLiteral("Deutsch.ini");
    // Another language's page does not stand in for the missing one.
    p.folder.write(QStringLiteral("English.chm"), "not this language's file");
    EXPECT_FALSE(OpenHelpFile(p.s, p.reader));

    EXPECT_TRUE(p.ui.opened.isEmpty());
    ASSERT_EQ(p.ui.messages.size(), 2);
    EXPECT_EQ(p.ui.messages[0].text, "Can't find the help file.");
    EXPECT_EQ(p.ui.messages[0].title, "Error");
    EXPECT_EQ(p.ui.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(p.ui.messages[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(p.ui.messages[1].text, "Hilfedatei fehlt.");
    EXPECT_EQ(p.ui.messages[1].title, "Fehler");
}

TEST(Help, PackNamesThatCannotNameAHelpFileAreRefused)
{
    // A help file beside the program folder must stay out of reach.
    TempFolder outer;
    // English.chm sits outside the program folder, Lang/x creates the Lang folder, and a.chm is a
    // page whose stem is no pack name.
    outer.write(QStringLiteral("English.chm"), "outside");
    outer.write(QStringLiteral("program/Lang/x"), "");
    outer.write(QStringLiteral("program/a.chm"), "short name");
    // These are an empty name, names that lack or misspell the .ini suffix, names that climb out
    // of Lang, an absolute path, and "..ini", whose stem is a dot.
    for (const char* pack : {"", "a", ".ini", "a.in", "../English.ini", "Lang/../../English.ini",
                             "/tmp/English.ini", "..ini"}) {
        Program p;
        p.s.Paths = ProgramPaths::Portable(outer.file(QStringLiteral("program")));
        p.s.LanguageFile = QString::fromLatin1(pack);
        // The path is empty and the failure is reported once, with nothing opened.
        EXPECT_TRUE(HelpFilePath(p.s).isEmpty()) << pack;
        EXPECT_FALSE(OpenHelpFile(p.s, p.reader)) << pack;
        EXPECT_TRUE(p.ui.opened.isEmpty()) << pack;
        ASSERT_EQ(p.ui.messages.size(), 1) << pack;
        EXPECT_EQ(p.ui.messages[0].text, "Can't find the help file.");
    }
}

TEST(Help, AFailedOpenIsReported)
{
    Program p;
    p.folder.write(QStringLiteral("English.chm"), "chm");
    p.ui.openResult = false;
    // The page is found and tried once; a failed open gets the same message as a missing page.
    EXPECT_FALSE(OpenHelpFile(p.s, p.reader));
    EXPECT_EQ(p.ui.opened.size(), 1);
    ASSERT_EQ(p.ui.messages.size(), 1);
    EXPECT_EQ(p.ui.messages[0].text, "Can't find the help file.");
}

TEST(Help, TheEnglishPageIsSelfContainedAndCoversTheProgram)
{
    // The page is read from the source tree, not from a program folder.
    QFile f(QStringLiteral(FRAMELIFT_SOURCE_DIR "/help/English.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(f.readAll());
    // Nothing is fetched from elsewhere: no linked style sheet, script, image or frame.
    const QRegularExpression external(
        QStringLiteral(R"((<link\b|<script\b[^>]*\bsrc=|<img\b[^>]*\bsrc="(?!data:)|<iframe\b|@import|url\())"),
        QRegularExpression::CaseInsensitiveOption);
    // The first offending match is printed so a failure shows what to remove.
    EXPECT_FALSE(external.match(page).hasMatch()) << external.match(page).captured(0).toStdString();
    // Each topic must appear literally in the raw page, so the angle brackets are written as HTML
    // entities.
    for (const char* topic : {"Ctrl+F1", "Ctrl+F2", "Ctrl+F3", "Ctrl+F4", "Esc", "&lt;Please insert a DVD&gt;",
                              "Config.cfg", "errorlog.txt", "logerror.txt", "Skin.skf", "English.ini",
                              " Images", "Options", "PNG", "JPG", "1000", "60000"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(topic))) << topic;
}

} // namespace
