// Capture faults, one row per case: a missing, unmakeable or blocked folder,
// no permission, a folder moved away during capture, a full disk during
// continuous, timed and single capture, and prefixes that lead elsewhere.
// Each fault gives one clear message (and one line in the error log), never
// a flood, no partial or temporary file, no image lost without a word, the
// capture switched off; and capture works again once the cause is gone.
//
// The rows run in a process of their own: as the user "nobody" when the
// tests run as root (root ignores file permissions), with small real disks
// (tmpfs) mounted for it in a private mount namespace.
#include "capturingplayer.h"
#include "transportrig.h"
#include "unprivileged.h"
#include "waitfor.h"

#include "capture/imagemetadata.h"
#include "playback/capturefeedback.h"
#include "playback/snapshotoptions.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace framelift;
using namespace framelift::test;

namespace {

using FaultRig = TransportRig<CapturingPlayer>;

constexpr qint64 kDiskBytes = 4 << 20; // three noise images fill it

enum class Mode { Single, Button, Continuous, Timed };

struct Fault {
    const char* name;
    bool needsDisk;
    Mode mode;
    std::function<void(FaultRig&, const QString& disk)> setup;
    std::function<void(FaultRig&)> during; // done once a few images were saved (continuous and timed)
    QList<SaveProblem> problems;           // what the message may give as the reason; empty: no message at all
    std::function<void(FaultRig&)> cure;
};

QString imageFolder(FaultRig& r)
{
    return ImageFolderPath(r.settings, r.t->state().discLabel());
}

// Every file below the folder; a ".tmp" name or a damaged image is a fault.
QStringList filesBelow(const QString& root)
{
    QStringList all;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    return all;
}

void openDisc(FaultRig& r)
{
    r.t->BuildSnapshotOptions();
    ASSERT_TRUE(r.t->OpenMedia(FakeDrive("/dev/sr0"), "MOVIE"));
    r.player.load(0.25f, true, 5, 20);
    r.t->MovieTick();
}

// Runs the capture the row asks for until it says something or saves enough.
void capture(FaultRig& r, const Fault& f)
{
    switch (f.mode) {
    case Mode::Single:
        r.t->Capture(); // Edit > Snapshot, Ctrl+F1
        break;
    case Mode::Button:
        r.t->SnapshotButtonClick();
        break;
    case Mode::Continuous:
    case Mode::Timed: {
        if (f.mode == Mode::Continuous)
            r.t->ContinuousToggle();
        else
            r.t->TimedToggle();
        ASSERT_TRUE(r.t->ContinuousOn() || r.t->TimedOn());
        bool done = false;
        // The movie timer's ticks, as the window's 10 ms timer gives them.
        WaitFor([&] {
            r.t->MovieTick();
            if (!done && f.during && r.player.writer.written() >= 2) {
                f.during(r);
                done = true;
            }
            return !r.recorder.messages.isEmpty() || (!f.during && f.problems.isEmpty() && r.player.writer.written() >= 3);
        }, 20000);
        break;
    }
    }
    // Let whatever else would be said arrive.
    r.player.writer.waitForDone(20000);
    for (int i = 0; i < 30; ++i) {
        r.t->MovieTick();
        Pump(10);
    }
}

void checkNothingBroken(const QStringList& files, quint64 written)
{
    quint64 images = 0;
    for (const QString& path : files) {
        EXPECT_FALSE(path.endsWith(".tmp")) << "temporary file left: " << path.toStdString();
        if (!path.endsWith(".png") && !path.endsWith(".jpg"))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(QImage::fromData(bytes).isNull()) << "partial image: " << path.toStdString();
        EXPECT_FALSE(MetadataValue(ReadImageMetadata(bytes), "Framelift Frame").isEmpty()) << path.toStdString();
        ++images;
    }
    EXPECT_EQ(images, written) << "every image counted as saved is there, and nothing else";
}

void runRow(const Fault& f, const QString& disks, const QString& noDisks)
{
    SCOPED_TRACE(f.name);
    if (f.needsDisk && disks.isEmpty()) {
        SkipRow(QString::fromUtf8(f.name) + ": no small disk to fill (" + noDisks + ")");
        return;
    }
    FaultRig r;
    r.settings.SkipTimedPrompt = 1;
    r.settings.TimedInterval = 30;
    QObject::connect(r.c.snapshotsTimer, &QTimer::timeout, r.t.get(), &Transport::Capture);
    f.setup(r, disks);
    openDisc(r);
    capture(r, f);

    const QStringList files = filesBelow(r.folder.path()) + (f.needsDisk ? filesBelow(r.settings.SnapshotPath) : QStringList());
    checkNothingBroken(files, r.player.writer.written());
    QFile log(r.folder.file("errorlog.txt"));
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    if (f.problems.isEmpty()) {
        EXPECT_TRUE(r.recorder.messages.isEmpty()) << r.recorder.messages.value(0).text.toStdString();
        EXPECT_GE(r.player.writer.written(), 1u);
        return;
    }
    ASSERT_EQ(r.recorder.messages.size(), 1) << "one message, no flood";
    const RecordedMessage& m = r.recorder.messages[0];
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    bool reasonNamed = false;
    for (SaveProblem p : f.problems)
        reasonNamed = reasonNamed || m.text.contains(r.t->feedback().FailureText({QString(), p, 0, QString()}).section(u'\n', 2));
    EXPECT_TRUE(reasonNamed) << m.text.toStdString();
    EXPECT_TRUE(m.text.startsWith("Capture stopped: the image could not be saved.\nFolder: /")) << m.text.toStdString();
    EXPECT_EQ(logged.count("Capture stopped"), 1) << "one line in the error log";
    EXPECT_FALSE(r.t->ContinuousOn());
    EXPECT_FALSE(r.t->TimedOn());
    EXPECT_FALSE(r.c.snapshotsTimer->isActive());

    // Once the cause is gone, capture works again without a restart.
    f.cure(r);
    const quint64 before = r.player.writer.written();
    r.t->Capture();
    ASSERT_TRUE(r.player.writer.waitForDone(20000));
    Pump(50);
    EXPECT_EQ(r.player.writer.written(), before + 1) << "capture works again";
    EXPECT_EQ(r.recorder.messages.size(), 1);
}

// A usable prefix again, as the Options dialog would set it, with its reload.
void curePrefix(FaultRig& r)
{
    r.settings.SnapshotPrefix = "IMG_";
    r.t->BuildSnapshotOptions();
    r.t->Reload();
    r.player.load(0.25f, true, 5, 20);
}

const Fault kFaults[] = {
    {"snapshot folder missing: made as the disc's folder is", false, Mode::Button,
     [](FaultRig& r, const QString&) { r.settings.SnapshotPath = r.folder.file("new shots"); }, nullptr, {}, nullptr},
    {"snapshot folder that cannot be made", false, Mode::Single,
     [](FaultRig& r, const QString&) { r.settings.SnapshotPath = r.folder.file("gone/shots"); }, nullptr,
     {SaveProblem::FolderMissing}, [](FaultRig& r) { QDir().mkdir(r.folder.file("gone")); }},
    {"snapshot folder is a file", false, Mode::Single,
     [](FaultRig& r, const QString&) {
         r.settings.SnapshotPath = r.folder.file("shots-file");
         r.folder.write("shots-file", "not a folder");
     },
     nullptr, {SaveProblem::NotAFolder}, [](FaultRig& r) { QFile::remove(r.folder.file("shots-file")); }},
    {"no permission for the snapshot folder", false, Mode::Single,
     [](FaultRig& r, const QString&) {
         r.settings.SnapshotPath = r.folder.file("locked");
         QDir().mkdir(r.settings.SnapshotPath);
         ::chmod(QFile::encodeName(r.settings.SnapshotPath).constData(), 0555);
     },
     nullptr, {SaveProblem::NoPermission},
     [](FaultRig& r) { ::chmod(QFile::encodeName(r.settings.SnapshotPath).constData(), 0755); }},
    {"image folder made read-only during continuous capture", false, Mode::Continuous,
     [](FaultRig&, const QString&) {},
     [](FaultRig& r) { ::chmod(QFile::encodeName(imageFolder(r)).constData(), 0555); }, {SaveProblem::NoPermission},
     [](FaultRig& r) { ::chmod(QFile::encodeName(imageFolder(r)).constData(), 0755); }},
    {"parent folder moved away during continuous capture", false, Mode::Continuous,
     [](FaultRig& r, const QString&) {
         r.settings.SnapshotPath = r.folder.file("parent/shots");
         QDir().mkpath(r.settings.SnapshotPath);
     },
     [](FaultRig& r) { QDir().rename(r.folder.file("parent"), r.folder.file("away")); },
     {SaveProblem::FolderMoved, SaveProblem::FolderMissing},
     [](FaultRig& r) { QDir().rename(r.folder.file("away"), r.folder.file("parent")); }},
    {"disk full during continuous capture", true, Mode::Continuous,
     [](FaultRig& r, const QString& disks) { r.settings.SnapshotPath = disks + "/continuous"; }, nullptr,
     {SaveProblem::DiskFull}, [](FaultRig& r) { QDir(imageFolder(r)).removeRecursively(); }},
    {"disk full during timed capture", true, Mode::Timed,
     [](FaultRig& r, const QString& disks) { r.settings.SnapshotPath = disks + "/timed"; }, nullptr,
     {SaveProblem::DiskFull}, [](FaultRig& r) { QDir(imageFolder(r)).removeRecursively(); }},
    {"Ctrl+F1 with 32 KB free", true, Mode::Single,
     [](FaultRig& r, const QString& disks) {
         r.settings.SnapshotPath = disks + "/single";
         QFile filler(disks + "/single/filler");
         if (filler.open(QIODevice::WriteOnly))
             filler.write(QByteArray(kDiskBytes - (32 << 10), 'x'));
     },
     nullptr, {SaveProblem::DiskFull}, [](FaultRig& r) { QFile::remove(r.settings.SnapshotPath + "/filler"); }},
    {"prefix ..: names no image of its own", false, Mode::Single,
     [](FaultRig& r, const QString&) { r.settings.SnapshotPrefix = ".."; }, nullptr, {SaveProblem::BadName},
     curePrefix},
    {"prefix ../x: would lead out of the folder", false, Mode::Single,
     [](FaultRig& r, const QString&) { r.settings.SnapshotPrefix = "../x"; }, nullptr, {SaveProblem::BadName},
     curePrefix},
};

} // namespace

TEST(CaptureFaults, EachFaultIsSaidOnceAndCaptureWorksAgain)
{
    if (InChildRun()) {
        const QString disks = qEnvironmentVariable("FRAMELIFT_FAULT_DISKS");
        const QString noDisks = qEnvironmentVariable("FRAMELIFT_NO_DISKS");
        for (const Fault& f : kFaults)
            runRow(f, disks, noDisks);
        return;
    }
    // Mount points for the small disks, one per row that fills one.
    QTemporaryDir base(QStringLiteral("/tmp/framelift-faults-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    ::chmod(QFile::encodeName(base.path()).constData(), 0755);
    ChildRun how;
    how.tmpfsBytes = kDiskBytes;
    // Where no disk can be mounted, the other rows still run and the disk rows say why.
    ExpectChildRunPassed(RunCurrentTestAgainOnSmallDisks(how, base.path(), {"continuous", "timed", "single"}));
}

TEST(CaptureFaults, TheDotDotPrefixSavesNothingAnywhere)
{
    FaultRig r;
    r.settings.SnapshotPrefix = "..";
    openDisc(r);
    r.t->Capture();
    ASSERT_TRUE(r.player.writer.waitForDone(20000));
    Pump(50);
    EXPECT_EQ(r.player.writer.written(), 0u);
    EXPECT_EQ(QDir(imageFolder(r)).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no hidden ..00001.png";
    EXPECT_EQ(QDir(r.settings.SnapshotPath).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "nothing beside the image folder";
    ASSERT_EQ(r.recorder.messages.size(), 1);
    EXPECT_TRUE(r.recorder.messages[0].text.contains(r.t->feedback().FailureText({QString(), SaveProblem::BadName, 0, QString()}).section(u'\n', 2)));
}

TEST(CaptureFaults, TheCountsOfALongCaptureShowOverThePicture)
{
    // The typed way sequential jobs show their progress.
    FaultRig r;
    auto* stage = static_cast<StageWidget*>(r.player.stageWidget());
    r.t->feedback().ShowCounts(120, 8);
    EXPECT_EQ(stage->notice(), "Saved 120   Waiting 8");
    Pump(CaptureFeedback::NoticeMs + 200);
    EXPECT_EQ(stage->notice(), "Saved 120   Waiting 8") << "counts stay until replaced";
    r.t->feedback().Clear();
    EXPECT_EQ(stage->notice(), "");
}

TEST(CaptureFaults, TheNamesOfALongCaptureShowWithItsCountsAndStayAMomentAfterIt)
{
    FaultRig r;
    auto* stage = static_cast<StageWidget*>(r.player.stageWidget());
    CaptureFeedback& feedback = r.t->feedback();
    feedback.ShowCounts(3, 5);
    feedback.ShowSaved("/shots/MOVIE Images/IMG_00004.png");
    EXPECT_EQ(stage->notice(), "IMG_00004.png   Saved 3   Waiting 5");
    feedback.ShowCounts(4, 4);
    EXPECT_EQ(stage->notice(), "IMG_00004.png   Saved 4   Waiting 4") << "the name stays with the counts";
    feedback.EndCounts();
    // The last image's name may come after the capture ended.
    feedback.ShowSaved("/shots/MOVIE Images/IMG_00005.png");
    EXPECT_EQ(stage->notice(), "IMG_00005.png   Saved 4   Waiting 4");
    Pump(CaptureFeedback::NoticeMs + 300);
    EXPECT_EQ(stage->notice(), "") << "then it goes";
    feedback.ShowSaved("/shots/MOVIE Images/IMG_00006.png");
    EXPECT_EQ(stage->notice(), "IMG_00006.png") << "a later snapshot shows its name alone";
}
