// framelift --save-range as a process, with no display at all (DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM unset): the exact range on each test
// disc, the exit statuses (0 saved, 1 a failure with its reason, 2 a command
// the disc cannot satisfy, with the usage) and a full disk.
#include "capture/imagemetadata.h"
#include "combing.h"
#include "damagedisc.h"
#include "headlessprogram.h"
#include "savedimages.h"
#include "scrambledisc.h"
#include "subtitledisc.h"
#include "tempfolder.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

using namespace framelift;
using namespace framelift::test;

namespace {

// The fixture discs' folder, fixed at build time by FRAMELIFT_FIXTURE_DIR; every disc path in
// these tests is built by joining a name onto it.
const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

} // namespace

// Time codes are read at the disc's own rate. At 25 frames a second, 00:00:02 is frame 50 and
// 00:00:03:10 is 3*25+10 = 85; 00:00:00.400 is 0.4*25 = 10; 00:00:19:20 is 19*25+20 = 495. Plain
// numbers, as on the NTSC disc, are frame numbers.
TEST(SaveRange, SavesExactlyTheRangeWithoutADisplay)
{
    const struct {
        QStringList args;  // after --save-range DISC
        // The name prefix the images must carry; "CFG_" is what the program uses when no --prefix
        // is given.
        QString prefix;
        // Inclusive frame numbers the images must cover.
        qint64 first, last;
        // Handed to CheckRun with the first frame; only the nav.iso case gives it a value other
        // than 0.
        int pixelOffset;
        // The pixel size every saved image must have.
        QSize size;
    } cases[] = {
        {{"movie.iso", "--title", "1", "--from", "00:00:02", "--to", "00:00:03:10"}, "CFG_", 50, 85, 0, {768, 576}},
        {{"ntsc.iso", "--title", "1", "--from", "100", "--to", "120", "--format", "jpg", "--prefix", "N_"}, "N_", 100, 120,
         0, {640, 480}},
        {{"nav.iso", "--title", "2", "--from", "0", "--to", "00:00:00.400"}, "CFG_", 0, 10, 500, {768, 576}},
        {{"wide.iso", "--title", "1", "--from", "00:00:19:20", "--to", "499", "--format", "jpg"}, "CFG_", 495, 499, 0,
         {1024, 576}},
    };
    // Each case gets its own Headless, so no folder, file or preference is shared between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        Headless h;
        const QString out = h.folder.file("out/range"); // made with its parent
        // The first entry of c.args is the disc's file name; the rest follow it unchanged, and
        // --out is always added last.
        QStringList args{"--save-range", kFixtures + u'/' + c.args[0]};
        args << c.args.mid(1) << "--out" << out;
        const Headless::Result r = h.run(args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // Both ends count: for the first case, 85 - 50 + 1 = 36 images.
        const qint64 count = c.last - c.first + 1;
        // The progress line and the closing line are both read from standard error.
        EXPECT_TRUE(r.err.contains(QStringLiteral("of %1 frames saved").arg(count))) << "progress: " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1 images saved").arg(count))) << r.err.toStdString();
        const QList<SavedImage> images = ReadSavedImages(out);
        ASSERT_EQ(images.size(), count);
        // CheckRun gives an empty string when the images match the run it is given.
        EXPECT_EQ(CheckRun(images, c.first, c.pixelOffset), "");
        // Numbering starts at 00001 whatever the first frame is, so the image for frame 50 is the
        // prefix followed by 00001.
        EXPECT_TRUE(images.first().name.startsWith(c.prefix + "00001.")) << images.first().name.toStdString();
        for (const SavedImage& s : images)
            EXPECT_EQ(s.size, c.size) << s.name.toStdString();
        // An empty list means the folder holds nothing beyond the images with this prefix.
        EXPECT_EQ(StrayFiles(out, c.prefix), QStringList());
    }
}

// Mean brightness of a row or (column) of an image.
int MeanOfLine(const QImage& image, int at, bool row)
{
    // A row is walked across the width at row `at`; a column is walked down the height at column
    // `at`.
    const int length = row ? image.width() : image.height();
    long sum = 0;
    for (int i = 0; i < length; ++i)
        sum += qGray(row ? image.pixel(i, at) : image.pixel(at, i));
    // qGray gives 0 to 255, so the integer mean stays in that range.
    return int(sum / length);
}

// The expected sizes follow from the crop entry: 720x432 comes out 768x432, and 528x576 comes out
// 563x576. In both, the width is scaled by 768/720 (528*768/720 = 563.2, cut to 563) and the
// height is left as it is.
TEST(SaveRange, CropAutoSavesThePictureWithoutItsBars)
{
    const struct {
        QString disc;
        int title;
        QString crop;    // --crop; "" leaves it out
        QSize size;      // of every image
        QString entry;   // Framelift Crop; null when there is none
        bool letterbox;  // the picture's white edge lines are its first and last rows
        bool pillarbox;  // ... its first and last columns
    } cases[] = {
        {"stills.iso", 1, "auto", {768, 432}, "720x432+0+72", true, false},
        {"stills.iso", 2, "AUTO", {563, 576}, "528x576+96+0", false, true},
        {"stills.iso", 3, "auto", {768, 576}, "720x576+0+0", false, false},  // all black: whole
        {"movie.iso", 1, "auto", {768, 576}, "720x576+0+0", false, false},   // no bars: whole
        {"stills.iso", 1, "off", {768, 576}, QString(), false, false},
        {"stills.iso", 1, "", {768, 576}, QString(), false, false},
    };
    // Every case saves frames 20 to 24, which gives five images.
    for (const auto& c : cases) {
        SCOPED_TRACE((c.disc + " title " + QString::number(c.title) + " --crop " + c.crop).toStdString());
        Headless h;
        const QString out = h.folder.file("out");
        QStringList args{"--save-range", kFixtures + u'/' + c.disc, "--title", QString::number(c.title),
                         "--from", "20", "--to", "24", "--out", out};
        // An empty crop leaves the option out, so the last case checks the default rather than an
        // explicit "off".
        if (!c.crop.isEmpty())
            args << "--crop" << c.crop;
        const Headless::Result r = h.run(args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // Sorting by name puts the images in frame order, so entry i must be frame 20 + i.
        const QStringList names = QDir(out).entryList({"*.png"}, QDir::Files, QDir::Name);
        ASSERT_EQ(names.size(), 5);
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            QFile file(out + u'/' + names[i]);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const framelift::ImageMetadata metadata = framelift::ReadImageMetadata(bytes);
            EXPECT_EQ(framelift::MetadataValue(metadata, "Framelift Frame"), QString::number(20 + i));
            EXPECT_EQ(framelift::MetadataValue(metadata, "Framelift Crop"), c.entry);
            EXPECT_EQ(framelift::MetadataValue(metadata, "Framelift Crop").isNull(), c.entry.isNull());
            const QImage image = QImage::fromData(bytes);
            ASSERT_EQ(image.size(), c.size);
            // No bar line is left, and the picture's edge is all there.
            if (c.letterbox) {
                // If a bar line were left, a black row would sit at an edge. Rows 0 and 7, and
                // their mirrors at the bottom, must all be bright (mean above 200).
                for (int y : {0, 7, image.height() - 8, image.height() - 1})
                    EXPECT_GT(MeanOfLine(image, y, true), 200) << "row " << y;
            }
            if (c.pillarbox) {
                // The same check for pillarbox pictures, on columns 0 and 6 and their mirrors at
                // the right.
                for (int x : {0, 6, image.width() - 7, image.width() - 1})
                    EXPECT_GT(MeanOfLine(image, x, false), 200) << "column " << x;
            }
        }
    }
}

TEST(SaveRange, ExitStatusesSayWhatWentWrong)
{
    QTemporaryDir scratch;
    // A scrambled copy of the movie folder, used for the encrypted case.
    ASSERT_TRUE(CopyScrambled(kFixtures + "/movie", scratch.filePath("scrambled")));
    QFile notes(scratch.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // A text file the program must refuse as a disc; the message only has to name it.
    notes.write("not a disc");
    notes.close();
    // An empty file. Passed as --out in the last case, it stands where the output folder would be
    // created.
    QFile blocker(scratch.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString movie = kFixtures + "/movie.iso";
    const struct {
        const char* name;
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        // The command cannot be run on this disc: 2, with the usage.
        {"past the title's end", {"--save-range", movie, "--title", "1", "--from", "490", "--to", "520"}, 2,
         "it has 500 frames (0 to 499, the last at 00:00:19:24)"},
        {"no such title", {"--save-range", movie, "--title", "3", "--from", "0", "--to", "5"}, 2, "the disc has no title 3"},
        {"a time code past the disc's rate", {"--save-range", movie, "--title", "1", "--from", "00:00:01:27", "--to", "60"},
         2, "is not a position at this disc's 25 frames a second"},
        {"a bad format", {"--save-range", movie, "--title", "1", "--from", "0", "--to", "5", "--format", "gif"}, 2,
         "the format 'gif' is not png or jpg"},
        {"a prefix too long for a file name",
         {"--save-range", movie, "--title", "1", "--from", "0", "--to", "5", "--prefix", QString(300, u'p')}, 2,
         "the prefix is too long"},
        // A failure while running: 1, with the reason.
        {"encrypted", {"--save-range", scratch.filePath("scrambled"), "--title", "1", "--from", "0", "--to", "5"}, 1,
         "This disc is encrypted."},
        {"not a disc", {"--save-range", scratch.filePath("notes.txt"), "--title", "1", "--from", "0", "--to", "5"}, 1,
         "notes.txt"},
        {"a file in the folder's place", {"--save-range", movie, "--title", "1", "--from", "0", "--to", "5"}, 1,
         "A file is in the way where the folder should be."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Headless h;
        // Only the case named "a file in the folder's place" starts with "a file", so only that
        // case writes into the blocker file; the others use a fresh folder.
        const QString out = QString(c.name).startsWith("a file") ? scratch.filePath("blocker") : h.folder.file("out");
        const Headless::Result r = h.run(QStringList(c.args) << "--out" << out);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        // The usage text appears exactly when the status is 2, never with a status of 1.
        EXPECT_EQ(r.err.contains("Usage:"), c.status == 2) << r.err.toStdString();
        // For the blocker case this reads the file's path, which must yield no images either.
        EXPECT_TRUE(ReadSavedImages(out).isEmpty()) << "nothing saved";
    }
}

TEST(SaveRange, AFullDiskEndsWithStatusOneAndOnlyWholeImages)
{
    // The test runs itself again as a child with a small tmpfs mounted on base. The parent branch
    // only prepares that run and takes the child's verdict.
    if (!InChildRun()) {
        QTemporaryDir base(QStringLiteral("/tmp/framelift-rangedisk-XXXXXX"));
        ASSERT_TRUE(base.isValid());
        ::chmod(QFile::encodeName(base.path()).constData(), 0755);
        ChildRun how;
        how.unprivileged = false;
        how.tmpfs << base.path();
        // 1 MiB, so the expectations below require the 500-frame save to fill the disk before it
        // ends.
        how.tmpfsBytes = 1 << 20;
        how.environment << "FRAMELIFT_FULL_DISK=" + base.path();
        ExpectChildRunPassed(RunCurrentTestAgain(how));
        return;
    }
    // From here on the code runs only in the child.
    const QString out = qEnvironmentVariable("FRAMELIFT_FULL_DISK") + "/range";
    Headless h;
    const Headless::Result r =
        h.run({"--save-range", kFixtures + "/movie.iso", "--title", "1", "--from", "0", "--to", "499", "--out", out});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The disk is full.")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(out)) << "the folder is named: " << r.err.toStdString();
    const QList<SavedImage> images = ReadSavedImages(out);
    // At least one image fits and not all 500 do, so the run really did stop part way through.
    EXPECT_GE(images.size(), 1);
    EXPECT_LT(images.size(), 500);
    // Whatever was saved must be a whole, correct run starting from frame 0.
    EXPECT_EQ(CheckRun(images, 0), "");
    EXPECT_EQ(StrayFiles(out, "CFG_"), QStringList()) << "no partial or temporary file";
}

namespace {

// Starts a save of title 1 (frames 0 to 499) into out without a display and
// returns what it said by its first count, or by 20 s of silence.
QByteArray StartUntilFirstCount(const Headless& h, QProcess& p, const QString& out)
{
    // The display variables are taken out so the program runs with no display at all, as in
    // Headless::run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    p.setProcessEnvironment(env);
    // The program binary lives in the Headless folder under the name framelift.
    p.start(h.folder.file("framelift"),
            {"--save-range", kFixtures + "/movie.iso", "--title", "1", "--from", "0", "--to", "499", "--out", out});
    // With standard error as the read channel, waitForReadyRead wakes when the program writes a
    // progress line.
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // The loop stops on the first "frames saved" or after 20 s without new output. Callers check
    // which of the two happened.
    while (!err.contains("frames saved") && p.waitForReadyRead(20000))
        err += p.readAllStandardError();
    return err;
}

} // namespace

TEST(SaveRange, AnInterruptStopsItWithStatusOneAndTheImagesSavedStayWhole)
{
    Headless h;
    const QString out = h.folder.file("out");
    QProcess p;
    // Interrupted once it has said its first count.
    QByteArray err = StartUntilFirstCount(h, p, out);
    ASSERT_TRUE(err.contains("frames saved")) << err.toStdString();
    // The signal is sent straight to the process id, as a terminal's Ctrl+C would send it.
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGINT), 0);
    ASSERT_TRUE(p.waitForFinished(20000));
    err += p.readAllStandardError();
    // A normal exit shows the program handled SIGINT itself rather than being killed by it.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    const QList<SavedImage> images = ReadSavedImages(out);
    // The count the program reports must equal the number of images actually found on disk.
    EXPECT_TRUE(err.contains(QStringLiteral("interrupted: %1 of 500 images saved").arg(images.size()).toLocal8Bit()))
        << err.toStdString();
    EXPECT_LT(images.size(), 500);
    // Every image that was kept must still be whole and in sequence from frame 0.
    EXPECT_EQ(CheckRun(images, 0), "");
    EXPECT_EQ(StrayFiles(out, "CFG_"), QStringList());
}

TEST(SaveRange, FramesAreDeinterlacedAsTheWindowShowsThem)
{
    // The same stretch of the interlaced disc with the window's deinterlace
    // mode off and then on: the saved frames show the combs, then not.
    double combing[2] = {0, 0};
    const char* modes[2] = {"off", "yadif"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(modes[i]);
        Headless h;
        // The preference is written before the run, so the headless save must read the window's
        // Deinterlace setting from Preferences.ini.
        h.folder.write("Preferences.ini", QByteArray("[Video]\r\nDeinterlace=") + modes[i] + "\r\n");
        const QString out = h.folder.file("out");
        const Headless::Result r = h.run({"--save-range", kFixtures + "/interlaced.iso", "--title", "1", "--from", "20",
                                          "--to", "29", "--out", out});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QStringList names = QDir(out).entryList({"*.png"}, QDir::Files, QDir::Name);
        ASSERT_EQ(names.size(), 10);
        for (const QString& name : names)
            combing[i] += Combing(QImage(out + u'/' + name)) / names.size();
    }
    // Off must comb clearly (mean above 10), and yadif must bring the mean below a fifth of that.
    EXPECT_GT(combing[0], 10.0) << "with deinterlacing off the saved frames are combed";
    EXPECT_LT(combing[1], combing[0] / 5) << "with yadif chosen in the window the saved frames are not";
}

TEST(SaveRange, FramesThatCannotBeReadAreToldByNumberAndTheOthersKeepTheirOwn)
{
    // Noise over ISO sectors 600-999 of the movie disc (a stretch in its
    // second and third chapters, navigation packs and all).
    QTemporaryDir scratch;
    const QString damaged = scratch.filePath("damaged.iso");
    // The noise covers sectors 600 to 999 of the copy only; the fixture itself stays intact.
    ASSERT_TRUE(CopyMovieWithNoise(damaged));
    Headless h;
    const QString out = h.folder.file("out");
    const Headless::Result r =
        h.run({"--save-range", damaged, "--title", "1", "--from", "0", "--to", "499", "--out", out});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    // No "-1" may appear, so no negative frame number or count is printed.
    EXPECT_FALSE(r.err.contains("-1")) << r.err.toStdString();

    const QList<SavedImage> images = ReadSavedImages(out);
    // More than half survive, but not all, so the damage cost some frames and not the whole title.
    ASSERT_GT(images.size(), 250) << r.err.toStdString();
    ASSERT_LT(images.size(), 500);
    QSet<qint64> saved;
    // Starting at -1 lets frame 0 pass the ordering check.
    qint64 previous = -1;
    for (const SavedImage& s : images) {
        EXPECT_GT(s.frame, previous) << s.name.toStdString() << ": in order, each frame once";
        previous = s.frame;
        saved.insert(s.frame);
        // Only images whose pixels gave a number (pixels >= 0) are compared with their label.
        if (s.pixels >= 0) {
            EXPECT_EQ(s.pixels, s.frame) << s.name.toStdString() << " is labelled " << s.frame << " and shows "
                                         << s.pixels;
        }
    }
    EXPECT_TRUE(saved.contains(0) && saved.contains(499)) << "the frames around the damage are saved";

    // The message names exactly the frames that are not there.
    const QRegularExpressionMatch told =
        QRegularExpression(QStringLiteral("frames? ([-0-9, and]+) could not be read \\((\\d+) of 500 frames missing\\)"))
            .match(r.err);
    ASSERT_TRUE(told.hasMatch()) << r.err.toStdString();
    QSet<qint64> missing;
    // "120-122" splits into 120 and 122 and adds 120, 121 and 122. A lone "200" gives the same
    // first and last end, so it adds only 200.
    for (QString part : told.captured(1).split(QRegularExpression(QStringLiteral(", | and ")))) {
        const QStringList ends = part.split(u'-');
        for (qint64 f = ends.first().toLongLong(); f <= ends.last().toLongLong(); ++f)
            missing.insert(f);
    }
    // The count in the message must match the frames its list names.
    EXPECT_EQ(told.captured(2).toInt(), missing.size());
    EXPECT_EQ(missing.size() + images.size(), 500);
    for (qint64 f = 0; f < 500; ++f)
        EXPECT_NE(missing.contains(f), saved.contains(f)) << "frame " << f;
    EXPECT_TRUE(r.err.contains(QStringLiteral("%1 images saved").arg(images.size()))) << r.err.toStdString();
    EXPECT_EQ(StrayFiles(out, "CFG_"), QStringList());
}

TEST(SaveRange, ATitleWhoseVideoIsAllZerosIsAFailureNotANegativeCount)
{
    QTemporaryDir scratch;
    const QString zeroed = scratch.filePath("zeroed");
    // A copy of the movie folder with its VOB files zeroed, so the title's video cannot be
    // decoded.
    ASSERT_TRUE(CopyWithVobsZeroed(kFixtures + "/movie", zeroed));
    // Both the whole title and a stretch inside it, so the message shows each range as it was
    // asked for.
    for (const QStringList& range : {QStringList{"0", "499"}, QStringList{"10", "20"}}) {
        SCOPED_TRACE(range.join(' ').toStdString());
        Headless h;
        const QString out = h.folder.file("out");
        const Headless::Result r = h.run(
            {"--save-range", zeroed, "--title", "1", "--from", range[0], "--to", range[1], "--out", out});
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        // For example "frames 0-499 could not be read", the same ends that were given on the
        // command line.
        EXPECT_TRUE(r.err.contains(QStringLiteral("frames %1-%2 could not be read").arg(range[0], range[1])))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("no image saved")) << r.err.toStdString();
        // Checks "-1 " with a space, aimed at a count like "-1 images".
        EXPECT_FALSE(r.err.contains("-1 ")) << r.err.toStdString();
        EXPECT_TRUE(ReadSavedImages(out).isEmpty());
    }
}

TEST(SaveRange, InterruptsAfterTheFirstDoNotCutItsEndShort)
{
    // The first SIGINT ends the run cleanly with status 1 after it told what
    // was saved; more of them while it ends (a user pressing Ctrl+C again,
    // 0.2 s later, or many times) change nothing of that. Repeated runs, as
    // the moment that counts is short.
    for (const int spacingMs : {200, 20, 2, 1, 0}) {
        SCOPED_TRACE(spacingMs);
        Headless h;
        const QString out = h.folder.file("out");
        QProcess p;
        QByteArray err = StartUntilFirstCount(h, p, out);
        ASSERT_TRUE(err.contains("frames saved")) << err.toStdString();
        const pid_t pid = pid_t(p.processId());
        ASSERT_EQ(::kill(pid, SIGINT), 0);
        // Again and again until it has ended (the first one after spacingMs).
        while (!p.waitForFinished(spacingMs > 0 ? spacingMs : 1)) {
            // When kill fails, no signal can be delivered any more, so sending stops.
            if (::kill(pid, SIGINT) != 0)
                break;
            // With no spacing, each round sends a burst of up to 50 signals, 100 µs apart.
            if (spacingMs == 0)
                for (int i = 0; i < 50 && ::kill(pid, SIGINT) == 0; ++i)
                    QThread::usleep(100);
        }
        // The loop may have left through a failed kill before QProcess saw the end, so it waits
        // again here.
        ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(20000));
        err += p.readAllStandardError();
        // A later SIGINT must not kill the process while it is ending.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "killed by a later SIGINT: " << err.toStdString();
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("interrupted: ")) << err.toStdString();
        EXPECT_EQ(CheckRun(ReadSavedImages(out), 0), "");
        EXPECT_EQ(StrayFiles(out, "CFG_"), QStringList());
    }
}

TEST(SaveRange, RunsSavingPngAndJpgIntoOneFolderNeverShareANumber)
{
    // Two processes at once into one folder with one prefix, one saving PNG
    // and one JPG: every number is one image, and each image is the frame
    // its metadata names.
    Headless h;
    const QString out = h.folder.file("out");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    // Both processes are started before either is waited on, so they run at once.
    QProcess runs[2];
    const char* formats[2] = {"png", "jpg"};
    for (int i = 0; i < 2; ++i) {
        runs[i].setProcessEnvironment(env);
        runs[i].start(h.folder.file("framelift"), {"--save-range", kFixtures + "/movie.iso", "--title", "1", "--from",
                                                   "0", "--to", "99", "--format", formats[i], "--out", out});
    }
    for (int i = 0; i < 2; ++i) {
        // Up to 120 s for each run of 100 frames.
        ASSERT_TRUE(runs[i].waitForFinished(120000)) << formats[i];
        EXPECT_EQ(runs[i].exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(runs[i].exitCode(), 0) << runs[i].readAllStandardError().toStdString();
    }
    const QList<SavedImage> images = ReadSavedImages(out);
    // 100 frames from each run.
    ASSERT_EQ(images.size(), 200);
    QMap<int, QString> byNumber;
    QMap<QString, qint64> lastFrame; // per format: each run's images in capture order
    for (const SavedImage& s : images) {
        // Skips the four characters of "CFG_" and reads the five-digit number.
        const int number = s.name.mid(4, 5).toInt();
        EXPECT_FALSE(byNumber.contains(number)) << s.name.toStdString() << " beside " << byNumber[number].toStdString();
        byNumber[number] = s.name;
        const QString ext = s.name.right(3);
        // Numbers are shared between the runs, but within one format the frames must still rise in
        // order.
        EXPECT_GT(s.frame, lastFrame.value(ext, -1)) << s.name.toStdString();
        lastFrame[ext] = s.frame;
        EXPECT_EQ(s.pixels, s.frame) << s.name.toStdString();
    }
    // 200 distinct numbers running from 1 to 200 means every number 1 to 200 is used exactly once.
    EXPECT_EQ(byNumber.firstKey(), 1);
    EXPECT_EQ(byNumber.lastKey(), 200);
    EXPECT_EQ(StrayFiles(out, "CFG_"), QStringList());
}

namespace {

// The program run with arguments and a working folder given as bytes, as a
// shell passes them (QProcess would make them UTF-8 first), and no display.
Headless::Result RunWithBytes(const QString& program, const std::vector<QByteArray>& args, const QByteArray& cwd)
{
    // The program path as local 8-bit bytes; the arguments are already bytes and are passed
    // unchanged.
    const QByteArray path = QFile::encodeName(program);
    // argv[0] is the program path and also the file handed to execve.
    std::vector<char*> argv{const_cast<char*>(path.constData())};
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    // execve needs null-terminated argument and environment arrays.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Copies the parent's environment except the display variables. Each name is compared with its
    // '=', so only the exact names are dropped.
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0
            && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            envp.push_back(*e);
    }
    envp.push_back(nullptr);
    int err[2];
    Headless::Result r;
    // O_CLOEXEC keeps both ends out of the executed program, but dup2 gives fd 2 a copy without
    // that flag, so standard error survives execve. If the pipe fails, a default Result is
    // returned.
    if (::pipe2(err, O_CLOEXEC) != 0)
        return r;
    const pid_t pid = ::fork();
    // In the child: standard error goes into the pipe, and relative paths are resolved from cwd.
    // Status 126 means chdir failed, and 127 means execve returned.
    if (pid == 0) {
        ::dup2(err[1], 2);
        if (::chdir(cwd.constData()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(err[1]);
    QByteArray text;
    char buffer[4096];
    // Reads until end-of-file, retries when interrupted by a signal, and stops on any other error.
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(err[0]);
    int status = 0;
    // A failed fork, a failed wait or an end by signal all leave r at its defaults.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return r;
    r.status = WEXITSTATUS(status);
    // err is decoded as UTF-8 for messages, while errBytes keeps the exact bytes for byte-wise
    // checks.
    r.err = QString::fromUtf8(text);
    r.errBytes = text;
    return r;
}

bool IsFolder(const QByteArray& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a folder also counts as a folder.
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TEST(SaveRange, PathsThatAreNotUtf8AreUsedByTheirOwnBytes)
{
    // A Latin-1 "é" (0xE9) in the source and in the output folder, absolute
    // and relative to a working folder that holds one too: every path names
    // what its bytes name, never a folder with U+FFFD in its place.
    QTemporaryDir scratch;
    const QByteArray base = QFile::encodeName(scratch.path());
    // Made with mkdir from raw bytes, so the name holds 0xE9 as a single byte.
    const QByteArray work = base + "/w\xe9";
    ASSERT_EQ(::mkdir(work.constData(), 0755), 0);
    const QByteArray image = work + "/m\xe9.iso";
    // A link named with the byte, pointing at the real fixture disc.
    ASSERT_EQ(::symlink(QFile::encodeName(kFixtures + "/movie.iso").constData(), image.constData()), 0);
    // A disc folder too, its VIDEO_TS inside a folder named with the byte.
    const QByteArray folderDisc = work + "/f\xe9";
    ASSERT_EQ(::mkdir(folderDisc.constData(), 0755), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(kFixtures + "/movie/VIDEO_TS").constData(), (folderDisc + "/VIDEO_TS").constData()), 0);

    const struct {
        const char* name;
        QByteArray source, out; // as given on the command line
        // The absolute path the images must land in; relative outputs are resolved against work.
        QByteArray folder;      // where the images must be
    } cases[] = {
        {"absolute image, absolute folder", image, work + "/d\xe9", work + "/d\xe9"},
        {"relative image, relative folder", "m\xe9.iso", "o\xe9/x\xe9", work + "/o\xe9/x\xe9"},
        {"disc folder", folderDisc, "v\xe9", work + "/v\xe9"},
        {"a VIDEO_TS file", folderDisc + "/VIDEO_TS/VIDEO_TS.IFO", "i\xe9", work + "/i\xe9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Headless h;
        // Runs from work, so relative sources and outputs are resolved inside a folder whose own
        // name is not UTF-8.
        const Headless::Result r = RunWithBytes(h.folder.file("framelift"),
                                                {"--save-range", c.source, "--title", "1", "--from", "0", "--to",
                                                 "5", "--out", c.out, "--prefix", "P\xe9_"},
                                                work);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        ASSERT_TRUE(IsFolder(c.folder)) << "the folder named by the bytes given";
        // The message must give the folder's exact bytes, not a re-encoded spelling.
        EXPECT_TRUE(r.errBytes.contains(c.folder)) << "the folder told as it is named: " << r.err.toStdString();
        // Read back under plain names: each image's name began with the
        // prefix's own bytes.
        const std::filesystem::path plain(std::string(base.constData()) + "/check");
        // Moving the folder under a plain name sidesteps names Qt cannot spell.
        std::filesystem::rename(c.folder.toStdString(), plain);
        int named = 0;
        for (const auto& entry : std::filesystem::directory_iterator(plain)) {
            const std::string name = entry.path().filename().string();
            // The names checked are 3 prefix bytes, 5 digits, a dot and "png": 12 bytes. Renaming
            // to "P_" plus the rest makes each name plain ASCII.
            if (name.rfind("P\xe9_", 0) == 0 && name.size() == 12) {
                std::filesystem::rename(entry.path(), plain / ("P_" + name.substr(3)));
                ++named;
            }
        }
        // Frames 0 to 5 make six images.
        EXPECT_EQ(named, 6);
        const QList<SavedImage> images = ReadSavedImages(QString::fromStdString(plain.string()));
        EXPECT_EQ(images.size(), 6);
        EXPECT_EQ(CheckRun(images, 0), "");
        // Removed so the next case can rename its own folder to the same plain path.
        std::filesystem::remove_all(plain);
    }
    // Nothing went to a folder spelt with the replacement character.
    EXPECT_FALSE(IsFolder(work + "/d\xef\xbf\xbd"));
    EXPECT_FALSE(IsFolder(base + "/w\xef\xbf\xbd"));
    std::filesystem::remove_all(std::string(work.constData())); // names Qt cannot spell
}

TEST(SaveRange, BurnsTheChosenSubtitleStreamInAndNamesIt)
{
    const QString disc = kFixtures + "/subs.iso";
    // Frames 20-55 run into, through and out of the first subtitle; 78-90
    // start in the middle of the second (it began at 75).
    const struct {
        // The empty string checks the default, as with --crop.
        QString subtitles; // "" leaves the option out
        qint64 first, last;
        bool burnt;
    } cases[] = {
        {"1", 20, 55, true},
        {"1", 78, 90, true},
        {"off", 20, 55, false},
        {"", 20, 55, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(("--subtitles " + c.subtitles + QStringLiteral(" from %1").arg(c.first)).toStdString());
        Headless h;
        const QString out = h.folder.file("out");
        QStringList args{"--save-range", disc, "--title", "1", "--from", QString::number(c.first), "--to",
                         QString::number(c.last), "--out", out};
        if (!c.subtitles.isEmpty())
            args << "--subtitles" << c.subtitles;
        const Headless::Result r = h.run(args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QList<SavedImage> images = ReadSavedImages(out);
        ASSERT_EQ(images.size(), c.last - c.first + 1);
        EXPECT_EQ(CheckRun(images, c.first), "");
        for (const SavedImage& s : images) {
            QFile file(out + u'/' + s.name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const ImageMetadata metadata = ReadImageMetadata(file.readAll());
            // Burnt images name the stream and its language; all the others carry an empty value.
            EXPECT_EQ(MetadataValue(metadata, "Framelift Subtitles").toStdString(), c.burnt ? "1 (fr)" : "")
                << s.name.toStdString();
            // CheckSubtitleBoxes gives an empty string when the subtitle's presence or absence in
            // the image matches c.burnt for that frame.
            EXPECT_EQ(CheckSubtitleBoxes(QImage(out + u'/' + s.name), s.frame, c.burnt).toStdString(), "");
        }
    }
}

TEST(SaveRange, ASubtitleStreamTheTitleDoesNotHaveIsABadCommand)
{
    const struct {
        QString disc, subtitles;
        const char* says;
    } cases[] = {
        {"subs.iso", "2", "title 1 has no subtitle stream 2 (it has stream 1)"},
        {"movie.iso", "1", "title 1 has no subtitle stream 1 (it has none)"},
        {"subs.iso", "0", "--subtitles '0' is not off or a subtitle stream number"},
        {"subs.iso", "1.5", "--subtitles '1.5' is not off or a subtitle stream number"},
        {"subs.iso", "on", "--subtitles 'on' is not off or a subtitle stream number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtitles.toStdString());
        Headless h;
        const QString out = h.folder.file("out");
        const Headless::Result r = h.run({"--save-range", kFixtures + u'/' + c.disc, "--title", "1", "--from", "0",
                                          "--to", "5", "--out", out, "--subtitles", c.subtitles});
        // Each of these is a command the disc or the syntax cannot satisfy, so the status is 2 and
        // not 1.
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: framelift")) << r.err.toStdString();
        // The output folder must not even be created when the command is refused.
        EXPECT_FALSE(QDir(out).exists()) << "nothing saved";
    }
}
