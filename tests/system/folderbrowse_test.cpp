// The folder browser control: defaults, flag word, persisted form, refusal of
// the read-only properties, fixed size, and Browse through the dialog seam and
// the real (offscreen) file dialog.
#include "system/folderbrowse.h"

#include "support/recordingui.h"
#include "support/tempfolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using framelift::BrowseRequest;
using framelift::FolderBrowse;
using framelift::FolderBrowseValues;
using framelift::ReadPropertyBag;
using framelift::WritePropertyBag;
using framelift::test::RecordingUi;
using framelift::test::TempFolder;

namespace {

// A fresh control starts enabled with its caption set and no folder chosen. Only DontGoBelowDomain
// and ValidateSelection are on, which the flag word shows as 0x0002 | 0x0020 = 0x0022.
TEST(FolderBrowse, NewInstanceHasTheDefaults)
{
    FolderBrowse c;
    EXPECT_TRUE(c.Enabled());
    EXPECT_EQ(c.Caption(), "Folder Browser");
    EXPECT_TRUE(c.StartDirectory().isEmpty());
    EXPECT_TRUE(c.FullName().isEmpty());
    EXPECT_TRUE(c.DontGoBelowDomain());
    EXPECT_TRUE(c.ValidateSelection());
    // All other flag properties and every file attribute start false.
    for (bool off : {c.OnlyFileSystemDirectories(), c.AllowEditBox(), c.UseNewUI(),
                     c.BrowseForComputer(), c.BrowseForPrinter(), c.IncludeFiles(),
                     c.FileReadOnly(), c.FileHidden(), c.FileSystem(), c.FileCompressed(),
                     c.FileArchived()})
        EXPECT_FALSE(off);
    EXPECT_FALSE(c.DesignMode());
    EXPECT_EQ(c.FlagWord(), 0x0022u);
}

// The eight flag properties with their setters and dialog flag values.
struct FlagCase {
    // Name shown in failure messages.
    const char* name;
    // Pointer to the setter, so one loop can set any flag.
    void (FolderBrowse::*set)(bool);
    // The bit this flag adds to FlagWord when it is true.
    quint32 value;
};
// The eight values are distinct single bits, so any combination ORs without overlap.
const FlagCase kFlags[] = {
    {"OnlyFileSystemDirectories", &FolderBrowse::SetOnlyFileSystemDirectories, 0x0001},
    {"DontGoBelowDomain", &FolderBrowse::SetDontGoBelowDomain, 0x0002},
    {"AllowEditBox", &FolderBrowse::SetAllowEditBox, 0x0010},
    {"ValidateSelection", &FolderBrowse::SetValidateSelection, 0x0020},
    {"UseNewUI", &FolderBrowse::SetUseNewUI, 0x0040},
    {"BrowseForComputer", &FolderBrowse::SetBrowseForComputer, 0x1000},
    {"BrowseForPrinter", &FolderBrowse::SetBrowseForPrinter, 0x2000},
    {"IncludeFiles", &FolderBrowse::SetIncludeFiles, 0x4000},
};

TEST(FolderBrowse, FlagWordIsTheOrOfTheTrueFlags)
{
    // Each pass turns on one flag and explicitly turns off all the others, including the two that
    // are on by default, so the word must equal that flag's bit alone.
    for (const FlagCase& only : kFlags) {
        FolderBrowse c;
        for (const FlagCase& f : kFlags)
            (c.*f.set)(&f == &only);
        EXPECT_EQ(c.FlagWord(), only.value) << only.name;
    }
    FolderBrowse all;
    for (const FlagCase& f : kFlags)
        (all.*f.set)(true);
    // All eight bits ORed: 0x0001 | 0x0002 | 0x0010 | 0x0020 | 0x0040 gives 0x0073, and 0x1000 |
    // 0x2000 | 0x4000 adds 0x7000.
    EXPECT_EQ(all.FlagWord(), 0x7073u);
    FolderBrowse none;
    for (const FlagCase& f : kFlags)
        (none.*f.set)(false);
    EXPECT_EQ(none.FlagWord(), 0u);
}

TEST(FolderBrowse, ReadWriteSettersStoreThenNotifyByName)
{
    FolderBrowse c;
    QStringList seen;
    // The notification comes after the store: the value is visible to the host.
    QObject::connect(&c, &FolderBrowse::propertyChanged, [&](const QString& name) {
        // Each entry records the property name with the flag word in hex, the caption, the start
        // folder and the enabled state as they are when the signal arrives.
        seen << name + "=" + QString::number(c.FlagWord(), 16) + "|" + c.Caption() + "|"
                    + c.StartDirectory() + "|" + (c.Enabled() ? "on" : "off");
    });
    c.SetIncludeFiles(true);
    c.SetCaption("Pick a folder");
    c.SetStartDirectory("/media");
    c.SetEnabled(false);
    c.SetCaption("Pick a folder"); // the same value still notifies
    // IncludeFiles adds 0x4000 to the default 0x0022, hence 4022 in every entry from the first on.
    EXPECT_EQ(seen, (QStringList{"IncludeFiles=4022|Folder Browser||on",
                                 "Caption=4022|Pick a folder||on",
                                 "StartDirectory=4022|Pick a folder|/media|on",
                                 "Enabled=4022|Pick a folder|/media|off",
                                 "Caption=4022|Pick a folder|/media|off"}));
}

TEST(FolderBrowse, ReadOnlySettersRefuseWithTheModesErrorAndChangeNothing)
{
    // Give the read-only properties values through the persisted form, the
    // only way they are ever loaded, so "unchanged" is not just "default".
    QVariantMap bag{{"FolderName", "f"}, {"FileName", "n"}, {"FullName", "/x/n"},
                    {"DisplayName", "d"}, {"FileReadOnly", qint16(-1)},
                    {"FileHidden", qint16(-1)}, {"FileSystem", qint16(-1)},
                    {"FileCompressed", qint16(-1)}, {"FileArchived", qint16(-1)}};
    // Every read-only setter is tried, including an empty full name and both truth values of
    // FileArchived, so neither clearing nor setting a value slips through.
    const std::vector<std::function<int(FolderBrowse&)>> setters = {
        [](FolderBrowse& c) { return c.SetFolderName("other"); },
        [](FolderBrowse& c) { return c.SetFileName("other"); },
        [](FolderBrowse& c) { return c.SetFullName("other"); },
        [](FolderBrowse& c) { return c.SetFullName(""); },
        [](FolderBrowse& c) { return c.SetDisplayName("other"); },
        [](FolderBrowse& c) { return c.SetFileReadOnly(false); },
        [](FolderBrowse& c) { return c.SetFileHidden(false); },
        [](FolderBrowse& c) { return c.SetFileSystem(false); },
        [](FolderBrowse& c) { return c.SetFileCompressed(false); },
        [](FolderBrowse& c) { return c.SetFileArchived(false); },
        [](FolderBrowse& c) { return c.SetFileArchived(true); },
    };
    // Every setter returns the same error code, which depends only on the mode: 387 in design mode
    // and 382 at run time.
    for (bool design : {false, true}) {
        FolderBrowse c;
        c.ReadProperties(bag);
        c.SetDesignMode(design);
        QSignalSpy spy(&c, &FolderBrowse::propertyChanged);
        for (std::size_t i = 0; i < setters.size(); ++i)
            EXPECT_EQ(setters[i](c), design ? 387 : 382) << "setter " << i;
        // A refused setter sends no change notification.
        EXPECT_EQ(spy.count(), 0);
        // Writing the properties back gives exactly the loaded bag, so no refused setter changed a
        // value.
        EXPECT_EQ(c.WriteProperties(), bag);
    }
}

TEST(FolderBrowse, PersistedFormWritesOnlyDifferencesAsTruthValues)
{
    // Defaults write nothing; an empty bag reads the defaults.
    EXPECT_TRUE(WritePropertyBag(FolderBrowseValues{}).isEmpty());
    EXPECT_TRUE(WritePropertyBag(ReadPropertyBag({})).isEmpty());
    FolderBrowse fresh;
    // The caption and flag word are checked on a live control too, not only through the bag
    // functions.
    fresh.ReadProperties({});
    EXPECT_EQ(fresh.Caption(), "Folder Browser");
    EXPECT_EQ(fresh.FlagWord(), 0x0022u);

    // Each property changed alone round-trips as the one key of the bag.
    struct Case { QString key; QVariant value; };
    // Each value differs from its default, including the empty caption. True is stored as the
    // 16-bit integer -1 and false as 0.
    const Case cases[] = {
        {"Enabled", qint16(0)},          {"FolderName", "Movies"},
        {"FileName", "a.iso"},           {"FullName", "/home/u/a.iso"},
        {"DisplayName", "a"},            {"FileReadOnly", qint16(-1)},
        {"FileHidden", qint16(-1)},      {"FileSystem", qint16(-1)},
        {"FileCompressed", qint16(-1)},  {"FileArchived", qint16(-1)},
        {"StartDirectory", "/media"},    {"Caption", ""},
        {"OnlyFileSystemDirectories", qint16(-1)}, {"DontGoBelowDomain", qint16(0)},
        {"AllowEditBox", qint16(-1)},    {"ValidateSelection", qint16(0)},
        {"UseNewUI", qint16(-1)},        {"BrowseForComputer", qint16(-1)},
        {"BrowseForPrinter", qint16(-1)}, {"IncludeFiles", qint16(-1)},
    };
    for (const Case& c : cases) {
        FolderBrowse control;
        control.ReadProperties({{c.key, c.value}});
        const QVariantMap written = control.WriteProperties();
        // Only the one changed key is written, because every other property still equals its
        // default.
        ASSERT_EQ(written.size(), 1) << c.key.toStdString();
        EXPECT_EQ(written.firstKey(), c.key);
        EXPECT_EQ(written.first(), c.value) << c.key.toStdString();
        // Truth values must come back typed as 16-bit integers, not merely equal in value.
        if (c.value.typeId() == QMetaType::Short) {
            EXPECT_EQ(written.first().typeId(), QMetaType::Short) << c.key.toStdString();
        }
    }

    // Setters feed the same form; any non-zero truth value reads as True.
    FolderBrowse c;
    c.SetIncludeFiles(true);
    c.SetEnabled(false);
    c.SetCaption("Snapshots");
    // QVariantMap orders by key, so the order the keys are listed in here does not matter.
    EXPECT_EQ(c.WriteProperties(), (QVariantMap{{"IncludeFiles", qint16(-1)},
                                                {"Enabled", qint16(0)},
                                                {"Caption", "Snapshots"}}));
    FolderBrowse loose;
    // Any non-zero number reads as true and a bool false as false, so a bag with looser types
    // still reads.
    loose.ReadProperties({{"UseNewUI", 1}, {"ValidateSelection", false}});
    EXPECT_TRUE(loose.UseNewUI());
    EXPECT_FALSE(loose.ValidateSelection());
}

TEST(FolderBrowse, SizeStaysTwentySixPixelsSquare)
{
    QWidget host;
    auto* c = new FolderBrowse(&host);
    host.resize(400, 300);
    host.show();
    // Each requested size, even 0×0 or a change to one side only, ends up as 26×26 once events
    // have run.
    for (const QSize s : {QSize(100, 50), QSize(1, 1), QSize(26, 200), QSize(0, 0)}) {
        c->resize(s);
        QApplication::processEvents();
        EXPECT_EQ(c->size(), QSize(26, 26)) << s.width() << "x" << s.height();
    }
    // setGeometry still moves the control, but its size stays held at 26×26.
    c->setGeometry(10, 10, 300, 300);
    EXPECT_EQ(c->size(), QSize(26, 26));
    EXPECT_EQ(c->pos(), QPoint(10, 10));
}

TEST(FolderBrowse, HelpTexts)
{
    EXPECT_EQ(FolderBrowse::HelpText("Browse"), "Starts the File/Folder Browse Dialog");
    EXPECT_EQ(FolderBrowse::HelpText("IncludeFiles"), "Browse for Everything");
    EXPECT_EQ(FolderBrowse::HelpText("ValidateSelection"), "Insist on valid edit box result (or CANCEL)");
    EXPECT_TRUE(FolderBrowse::HelpText("UseNewUI").startsWith("Setting this flag provides the user with a larger dialog box that can be resized.  It has"));
    // An unknown member gets an empty text rather than an error.
    EXPECT_EQ(FolderBrowse::HelpText("NoSuchMember"), "");
    // Every property listed has some help text; only the texts above are checked word for word.
    for (const char* member : {"Enabled", "FolderName", "FileName", "FullName", "DisplayName",
                               "FileReadOnly", "FileHidden", "FileSystem", "FileCompressed",
                               "FileArchived", "StartDirectory", "Caption", "DontGoBelowDomain",
                               "OnlyFileSystemDirectories", "AllowEditBox", "BrowseForComputer",
                               "BrowseForPrinter"})
        EXPECT_FALSE(FolderBrowse::HelpText(member).isEmpty()) << member;
}

TEST(FolderBrowse, BrowseThroughTheSeam)
{
    FolderBrowse c;
    QList<BrowseRequest> requests;
    // The answers are used in order: a folder, then a cancel, then a file.
    QStringList answers{"/home/u/Pictures", "", "/srv/file.iso"};
    // The seam takes the place of the real dialog: it receives each BrowseRequest, and the path it
    // returns is the answer, with an empty one counting as a cancel.
    c.SetDialog([&](const BrowseRequest& r) {
        requests << r;
        return answers.takeFirst();
    });

    EXPECT_TRUE(c.Browse());
    EXPECT_EQ(c.FullName(), "/home/u/Pictures");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, "Folder Browser");
    EXPECT_EQ(requests[0].root, "");
    // The request carries the flag word and the caption as its title. With no start folder the
    // root is empty, and the owner is the control itself.
    EXPECT_EQ(requests[0].flags, 0x0022u);
    EXPECT_FALSE(requests[0].includeFiles);
    EXPECT_EQ(requests[0].owner, &c);

    // A cancel after a successful call clears the earlier path.
    EXPECT_FALSE(c.Browse());
    EXPECT_EQ(c.FullName(), "");

    c.SetStartDirectory("/srv");
    c.SetCaption("Choose");
    c.SetIncludeFiles(true);
    EXPECT_TRUE(c.Browse());
    EXPECT_EQ(c.FullName(), "/srv/file.iso");
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[2].title, "Choose");
    EXPECT_EQ(requests[2].root, "/srv");
    // IncludeFiles adds 0x4000 to the default 0x0022, and the request also says so in its
    // includeFiles field.
    EXPECT_EQ(requests[2].flags, 0x4022u);
    EXPECT_TRUE(requests[2].includeFiles);
}

TEST(FolderBrowse, ComputerOrPrinterGiveNoPath)
{
    for (auto set : {&FolderBrowse::SetBrowseForComputer, &FolderBrowse::SetBrowseForPrinter}) {
        FolderBrowse c;
        int shown = 0;
        c.SetDialog([&](const BrowseRequest&) { ++shown; return QString("/home/u"); });
        // A first Browse proves the seam answers and counts one call.
        ASSERT_TRUE(c.Browse());
        (c.*set)(true);
        // With either flag on, Browse returns false and clears FullName without asking the seam
        // again, so the count stays at 1.
        EXPECT_FALSE(c.Browse());
        EXPECT_EQ(c.FullName(), "");
        EXPECT_EQ(shown, 1);
    }
}

// The dialog's OK, as its button or the Enter key would trigger it.
void Accept(QFileDialog& d)
{
    // accept is virtual, so calling it through QDialog still runs the file dialog's own accept
    // with its checks.
    static_cast<QDialog&>(d).accept();
}

// Plays the user's part in the real dialog once it is up.
void WhenDialogShows(std::function<void(QFileDialog&)> act)
{
    // A zero-delay timer fires once the event loop runs, which for a modal dialog happens inside
    // its exec. Until the dialog is the active modal widget, the action is queued again.
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) {
            WhenDialogShows(act); // not up yet
            return;
        }
        act(*d);
    });
}

TEST(FolderBrowse, RealDialogChoosesAFolderAndCancelClears)
{
    TempFolder t;
    QDir().mkpath(t.file("Snapshots"));
    FolderBrowse c;
    c.SetCaption("Snapshot folder");

    QString title;
    bool dirsOnly = false;
    WhenDialogShows([&](QFileDialog& d) {
        title = d.windowTitle();
        // Without IncludeFiles the dialog must be in folder mode and show folders only.
        dirsOnly = d.fileMode() == QFileDialog::Directory && d.testOption(QFileDialog::ShowDirsOnly);
        d.setDirectory(t.path());
        d.selectFile(t.file("Snapshots"));
        Accept(d);
    });
    // Browse opens the dialog and returns only after the queued action has accepted it.
    EXPECT_TRUE(c.Browse());
    EXPECT_EQ(c.FullName(), t.file("Snapshots"));
    EXPECT_EQ(title, "Snapshot folder");
    EXPECT_TRUE(dirsOnly);

    // Rejecting the real dialog has the same effect as the seam's empty answer.
    WhenDialogShows([](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(c.Browse());
    EXPECT_EQ(c.FullName(), "");
}

TEST(FolderBrowse, RealDialogWithIncludeFilesChoosesAFileOrAFolder)
{
    // Browsing for everything: a disc image file and a disc folder alike.
    TempFolder t;
    t.write("disc.iso", "x");
    QDir().mkpath(t.file("MOVIE/VIDEO_TS"));
    // The choices are a file, a folder and a folder inside it, all to be accepted by the same
    // dialog setup.
    const QString choices[] = {t.file("disc.iso"), t.file("MOVIE"), t.file("MOVIE/VIDEO_TS")};
    for (const QString& choice : choices) {
        RecordingUi ui;
        QString announced;
        // The hook gets the dialog Browse opens and plays the user; what it returns is taken as
        // the dialog's result.
        ui.onExec = [&](QDialog& dialog) {
            auto& d = static_cast<QFileDialog&>(dialog);
            // The mode is ExistingFile and folders are not hidden, yet a folder must still be
            // taken as the answer.
            EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
            EXPECT_FALSE(d.testOption(QFileDialog::ShowDirsOnly));
            // The path announced by fileSelected must match the one Browse stores.
            QObject::connect(&d, &QFileDialog::fileSelected, [&](const QString& f) { announced = f; });
            d.setDirectory(QFileInfo(choice).absolutePath());
            d.selectFile(choice);
            Accept(d);
            return d.result();
        };
        FolderBrowse c;
        c.SetIncludeFiles(true);
        EXPECT_TRUE(c.Browse()) << choice.toStdString();
        EXPECT_EQ(c.FullName(), choice);
        EXPECT_EQ(announced, choice);
    }
}

TEST(FolderBrowse, RealDialogWithIncludeFilesKeepsFoldersInsideStartDirectory)
{
    TempFolder t;
    QDir().mkpath(t.file("root/inner"));
    QDir().mkpath(t.file("outside"));
    const QString root = t.file("root");
    RecordingUi ui;
    int refusedResult = -1;
    ui.onExec = [&](QDialog& dialog) {
        auto& d = static_cast<QFileDialog&>(dialog);
        // The first accept picks a folder outside the start folder and must be refused. The
        // second, inside it, is accepted by the same dialog.
        d.selectFile(t.file("outside"));
        Accept(d);
        refusedResult = d.result();
        d.setDirectory(root);
        d.selectFile(t.file("root/inner"));
        Accept(d);
        return d.result();
    };
    FolderBrowse c;
    c.SetIncludeFiles(true);
    c.SetStartDirectory(root);
    EXPECT_TRUE(c.Browse());
    EXPECT_EQ(refusedResult, int(QDialog::Rejected));
    EXPECT_EQ(c.FullName(), t.file("root/inner"));
}

TEST(FolderBrowse, RealDialogKeepsTheUserInsideStartDirectory)
{
    TempFolder t;
    QDir().mkpath(t.file("root/inner"));
    QDir().mkpath(t.file("outside"));
    const QString root = t.file("root");
    RecordingUi ui;
    QString startedIn;
    QString afterLeaving;
    QString afterUp;
    int refusedResult = -1;
    ui.onExec = [&](QDialog& dialog) {
        auto& d = static_cast<QFileDialog&>(dialog);
        // The dialog must open in the start folder.
        startedIn = d.directory().absolutePath();
        // Navigating above the root brings the view back.
        d.setDirectory(t.path());
        // Events run twice before the folder is read back, so work queued by the navigation has
        // finished.
        QApplication::processEvents();
        QApplication::processEvents();
        afterLeaving = d.directory().absolutePath();
        // The user's own way up: the dialog's parent-folder button at the root.
        auto* up = d.findChild<QToolButton*>("toParentButton");
        if (!up) {
            ADD_FAILURE() << "no parent-folder button in the dialog";
        } else {
            d.setDirectory(root);
            up->click();
            QApplication::processEvents();
            QApplication::processEvents();
            afterUp = d.directory().absolutePath();
        }
        // Choosing a folder outside the root, as typed into the name box, is refused.
        d.selectFile(t.file("outside"));
        Accept(d);
        refusedResult = d.result();
        d.setDirectory(root);
        d.selectFile(t.file("root/inner"));
        Accept(d);
        return d.result();
    };
    FolderBrowse c;
    c.SetStartDirectory(root);
    EXPECT_TRUE(c.Browse());
    // All three views stay at the root: where the dialog opened, after a jump to its parent, and
    // after the parent-folder button.
    EXPECT_EQ(startedIn, root);
    EXPECT_EQ(afterLeaving, root);
    EXPECT_EQ(afterUp, root);
    EXPECT_EQ(refusedResult, int(QDialog::Rejected));
    EXPECT_EQ(c.FullName(), t.file("root/inner"));
}

} // namespace
