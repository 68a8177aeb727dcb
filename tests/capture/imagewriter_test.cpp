// The writer queue: order, never overwriting, a submit that never waits and
// one that waits for room, failures reported once, and what its signals say.
#include "capture/foldernumbering.h"
#include "capture/imageencoder.h"
#include "capture/imagemetadata.h"
#include "capture/imagewriter.h"
#include "submitted.h"
#include "tempfolder.h"
#include "waitfor.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <thread>
#include <sys/resource.h>

using namespace framelift;
using framelift::test::TempFolder;
using framelift::test::WaitFor;

namespace {

// A PAL frame with a coloured band at the bottom that tells frames apart.
std::shared_ptr<const QImage> makeFrame(QColor mark = Qt::gray, QSize size = QSize(720, 576))
{
    // The band covers the bottom 40 rows, so at the default 720x576 size it spans rows 536 to 575.
    // The pixel at (100, 560) that the tests compare therefore always falls inside it, and away
    // from the black stripe that starts at x = 360.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(30, 90, 160));
    p.fillRect(size.width() / 2, 0, size.width() / 12, size.height(), Qt::black);
    p.fillRect(0, size.height() - 40, size.width(), 40, mark);
    // The painter is ended before the image is copied into the shared pointer, so painting is
    // finished when the copy is made.
    p.end();
    return std::make_shared<const QImage>(img);
}

// The job is titled "MOVIE" and shown at 768x576. `number` becomes the frame number that is
// written as "Framelift Frame", which is separate from the file's sequence number. The default
// frame is a new image on each call; a test that counts holders of one frame must pass that frame
// in.
ImageJob job(const QString& folder, ImageFormat format = ImageFormat::Png, const QString& prefix = "IMG_",
             std::shared_ptr<const QImage> frame = makeFrame(), qint64 number = 0)
{
    FrameInfo info;
    info.title = 1;
    info.frame = number;
    info.chapter = 1;
    return ImageJob{{folder, prefix, format, "MOVIE", info}, std::move(frame), QSize(768, 576)};
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries are listed too, so a leftover hidden file fails the comparison.
    // Sorting makes the result independent of directory order.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QStringList tree(const QString& folder)
{
    QStringList all;
    // Walks subfolders as well and returns paths relative to `folder`, so a leftover inside
    // "shots" is also seen.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(folder).relativeFilePath(it.next());
    all.sort();
    return all;
}

// What the writer said, received on the test's thread as the window would.
struct Listener {
    // The receiver context for every connection. The lambdas run on this object's thread, the
    // test's, so the tests poll with WaitFor rather than reading the lists straight after
    // waitForDone.
    QObject context;
    QStringList saved;
    QList<FrameInfo> infos;
    QList<CaptureFailure> failures;
    quint64 lastSaved = 0;

    explicit Listener(ImageWriter& w)
    {
        QObject::connect(&w, &ImageWriter::imageSaved, &context, [this](const QString& path, const FrameInfo& info) {
            saved << QFileInfo(path).fileName();
            infos << info;
        });
        QObject::connect(&w, &ImageWriter::saveFailed, &context,
                         [this](const CaptureFailure& f) { failures << f; });
        // Only the first count is kept; the second argument is ignored.
        QObject::connect(&w, &ImageWriter::countsChanged, &context, [this](quint64 s, int) { lastSaved = s; });
    }
};

} // namespace

TEST(ImageWriter, NamesFollowSubmitOrderAndTheSignalsSayWhichFrame)
{
    const QColor marks[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    // With two workers, encoding can finish out of order, yet names and signals must still follow
    // submit order.
    for (int workers : {1, 2}) {
        TempFolder dir;
        // The first argument is the pending limit, as maxPending in a later test shows; the second
        // is the number of workers.
        ImageWriter writer(8, workers);
        Listener heard(writer);
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(Submitted(writer, job(dir.path(), ImageFormat::Png, "IMG_", makeFrame(marks[i]), 100 + i)));
        ASSERT_TRUE(writer.waitForDone(20000));
        EXPECT_EQ(writer.written(), 6u);
        // waitForDone returning does not mean the queued signals have reached this thread, so wait
        // for all six names and the final count.
        ASSERT_TRUE(WaitFor([&] { return heard.saved.size() == 6 && heard.lastSaved == 6; }, 5000));
        const QStringList names = {"IMG_00001.png", "IMG_00002.png", "IMG_00003.png",
                                   "IMG_00004.png", "IMG_00005.png", "IMG_00006.png"};
        EXPECT_EQ(entries(dir.path()), names);
        EXPECT_EQ(heard.saved, names);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(heard.infos[i].frame, 100 + i);
            const QString path = dir.file(names[i]);
            EXPECT_EQ(QImage(path).pixel(100, 560), marks[i].rgb()) << "workers " << workers << ", image " << i + 1;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const ImageMetadata m = ReadImageMetadata(f.readAll());
            EXPECT_EQ(MetadataValue(m, "Framelift Frame"), QString::number(100 + i));
            EXPECT_EQ(MetadataValue(m, "Framelift Disc"), "MOVIE");
        }
        EXPECT_TRUE(heard.failures.isEmpty());
    }
}

TEST(ImageWriter, ExistingFilesAreNeverOverwritten)
{
    TempFolder dir;
    // The file numbers 1 and 3 are taken. The new files get 4 and 5: numbering continues after the
    // highest number across extensions, and the free number 2 is not reused.
    dir.write("IMG_00001.png", "first, not an image");
    dir.write("IMG_00003.png", "third");
    ImageWriter writer;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Submitted(writer, job(dir.path(), ImageFormat::Jpeg)));
    ASSERT_TRUE(writer.waitForDone(20000));
    EXPECT_EQ(entries(dir.path()), QStringList({"IMG_00001.png", "IMG_00003.png", "IMG_00004.jpg", "IMG_00005.jpg"}));
    EXPECT_EQ(dir.read("IMG_00001.png"), "first, not an image");
    EXPECT_EQ(dir.read("IMG_00003.png"), "third");
}

TEST(ImageWriter, AFailureIsReportedOnceAndCaptureWorksAgainAfterwards)
{
    struct Case {
        const char* name;
        QString prefix;
        SaveProblem problem;
        std::function<void(TempFolder&)> cause, cure;
    };
    // Each cause makes every job fail with its problem, and each cure undoes it. With IMG_99999
    // present, the number after the highest no longer fits the five digits.
    const Case cases[] = {
        {"a prefix leading out", "../x", SaveProblem::BadName, [](TempFolder&) {}, [](TempFolder&) {}},
        {"a prefix with a slash", "sub/IMG_", SaveProblem::BadName, [](TempFolder&) {}, [](TempFolder&) {}},
        {"a file where the folder should be", "IMG_", SaveProblem::NotAFolder,
         [](TempFolder& t) { t.write("shots", "x"); }, [](TempFolder& t) { QFile::remove(t.file("shots")); }},
        {"numbers used up", "IMG_", SaveProblem::NumbersUsedUp, [](TempFolder& t) { t.write("shots/IMG_99999.png", "x"); },
         [](TempFolder& t) { QFile::remove(t.file("shots/IMG_99999.png")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        c.cause(root);
        ImageWriter writer(8, 2);
        Listener heard(writer);
        const QString folder = root.file("shots");
        int accepted = 0;
        for (int i = 0; i < 8; ++i)
            accepted += writer.submit(job(folder, ImageFormat::Jpeg, c.prefix));
        ASSERT_TRUE(writer.waitForDone(20000));
        EXPECT_GT(accepted, 0);
        ASSERT_TRUE(WaitFor([&] { return !heard.failures.isEmpty(); }, 5000));
        WaitFor([] { return false; }, 100); // anything more would arrive meanwhile
        ASSERT_EQ(heard.failures.size(), 1) << "said once";
        EXPECT_EQ(heard.failures[0].problem, c.problem);
        EXPECT_EQ(writer.written(), 0u);
        EXPECT_TRUE(writer.failureReported());
        EXPECT_FALSE(writer.submit(job(folder))) << "nothing is taken until the failure was told";
        for (const QString& path : tree(root.path()))
            EXPECT_FALSE(path.contains(".tmp") || path.contains("00001")) << path.toStdString();

        c.cure(root);
        // The failure is cleared only after the cure. Until then submit is refused, as checked
        // above; afterwards one save succeeds and no second failure is reported.
        writer.clearFailure();
        ASSERT_TRUE(Submitted(writer, job(folder, ImageFormat::Png, "IMG_")));
        ASSERT_TRUE(writer.waitForDone(20000));
        EXPECT_EQ(writer.written(), 1u);
        ASSERT_TRUE(WaitFor([&] { return heard.saved.size() == 1; }, 5000));
        EXPECT_EQ(heard.failures.size(), 1);
    }
}

TEST(ImageWriter, AFailedWriteLeavesNoPartialOrTemporaryFile)
{
    // A file-size limit makes write() fail part way, as a full disk does.
    TempFolder dir;
    ImageWriter writer;
    Listener heard(writer);
    // With SIGXFSZ ignored, writing past RLIMIT_FSIZE makes write() fail with EFBIG instead of
    // killing the test process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 128; // every image is bigger than this
    // The limit covers the whole process. That is why the old limit and signal handler are
    // restored right after waitForDone and before any ASSERT can return early and leave them in
    // place.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool taken = Submitted(writer, job(dir.path(), ImageFormat::Png)) &&
                       Submitted(writer, job(dir.path(), ImageFormat::Jpeg));
    const bool done = writer.waitForDone(20000);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(taken);
    ASSERT_TRUE(done);
    EXPECT_EQ(writer.failed(), 2u);
    EXPECT_EQ(writer.written(), 0u);
    // Both failed writes left nothing in the folder, neither part of an image nor a temporary
    // file.
    EXPECT_EQ(entries(dir.path()), QStringList());
    ASSERT_TRUE(WaitFor([&] { return !heard.failures.isEmpty(); }, 5000));
    EXPECT_EQ(heard.failures[0].problem, SaveProblem::DiskFull);
}

TEST(ImageWriter, SubmitNeverWaitsForEncoding)
{
    // Big images keep both workers encoding for a good while; meanwhile
    // every further submit must come back refused and counted as dropped.
    TempFolder dir;
    const int maxPending = 4;
    ImageWriter writer(maxPending, 2);
    const QSize huge(2560, 1920);
    for (int i = 0; i < maxPending; ++i) {
        ImageJob j = job(dir.path(), ImageFormat::Png, "IMG_", makeFrame(QColor::fromHsv(i * 60, 255, 255)));
        // At 2560x1920 each PNG takes long enough to encode that all four accepted jobs are still
        // pending during the 50 submits below.
        j.displaySize = huge;
        ASSERT_TRUE(Submitted(writer, j));
    }
    int refused = 0;
    for (int i = 0; i < 50; ++i)
        refused += !writer.submit(job(dir.path(), ImageFormat::Jpeg));
    // Read at once: if the refusals had waited for encoding, some images would already be written.
    const quint64 writtenMeanwhile = writer.written();
    EXPECT_EQ(refused, 50);
    EXPECT_EQ(writer.dropped(), 50u);
    EXPECT_EQ(writtenMeanwhile, 0u);
    ASSERT_TRUE(writer.waitForDone(60000));
    EXPECT_EQ(writer.written(), quint64(maxPending));
    // All four jobs were pending at the same moment.
    EXPECT_EQ(writer.peakPending(), maxPending);
    const QStringList names = entries(dir.path());
    ASSERT_EQ(names, QStringList({"IMG_00001.png", "IMG_00002.png", "IMG_00003.png", "IMG_00004.png"}));
    // The image is saved at the display size, not at the frame's 720x576.
    EXPECT_EQ(QImage(dir.file(names.first())).size(), huge);
}

TEST(ImageWriter, AWaitingSubmitLosesNothingAndStaysUnderItsBudget)
{
    // A reader far faster than the encoders: it waits, and every frame is saved, in order.
    TempFolder dir;
    ImageWriter writer(8, 2);
    const auto frame = makeFrame();
    // A 720x576 RGB32 frame is 1,658,880 bytes, so the budget is 4,976,640 bytes, which is room
    // for three frames.
    writer.setByteBudget(3 * frame->sizeInBytes());
    long mostHeld = 0;
    const int frames = 40;
    // submitWaiting blocks while the budget is full, so it runs on its own thread.
    std::thread reader([&] {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(writer.submitWaiting(job(dir.path(), ImageFormat::Jpeg, "F", frame, i)));
            // The jobs queued or being encoded hold the frame; an encoded one lets go.
            mostHeld = std::max(mostHeld, long(frame.use_count()) - 1);
        }
    });
    reader.join();
    ASSERT_TRUE(writer.waitForDone(60000));
    EXPECT_EQ(writer.written(), quint64(frames));
    EXPECT_EQ(writer.dropped(), 0u);
    EXPECT_LE(mostHeld, 3) << "never more frames held than the budget takes";
    // Proves the measure saw the queue hold the frame at least once.
    EXPECT_GE(mostHeld, 1);
    const QStringList names = entries(dir.path());
    ASSERT_EQ(names.size(), frames);
    // Sorted names follow the file numbers, and frame i must be in file i, so the waiting path
    // keeps submit order.
    for (int i = 0; i < frames; ++i) {
        QFile f(dir.file(names[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(MetadataValue(ReadImageMetadata(f.readAll()), "Framelift Frame"), QString::number(i));
    }
}

TEST(ImageWriter, AWaitingSubmitCanBeCancelled)
{
    TempFolder dir;
    ImageWriter writer(8, 1);
    // A one-byte budget is exceeded by any frame, so the second submitWaiting blocks until cancel
    // is set.
    writer.setByteBudget(1);
    ImageJob big = job(dir.path(), ImageFormat::Png);
    big.displaySize = QSize(2560, 1920);
    ASSERT_TRUE(writer.submitWaiting(std::move(big))); // an empty queue always takes one
    std::atomic<bool> cancel{false};
    bool result = true;
    std::thread reader([&] { result = writer.submitWaiting(job(dir.path()), &cancel); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cancel = true;
    reader.join();
    EXPECT_FALSE(result);
    ASSERT_TRUE(writer.waitForDone(60000));
    // Only the first job is saved; the cancelled one was never taken.
    EXPECT_EQ(writer.written(), 1u);
}

TEST(ImageWriter, DestructionFinishesWhatWasAccepted)
{
    TempFolder dir;
    {
        // waitForDone is not called here: the destructor alone has to finish all three jobs.
        ImageWriter writer(8, 1);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Submitted(writer, job(dir.path(), ImageFormat::Jpeg)));
    }
    EXPECT_EQ(entries(dir.path()), QStringList({"IMG_00001.jpg", "IMG_00002.jpg", "IMG_00003.jpg"}));
}

TEST(ImageWriter, ASnapshotStillGoesThroughWhileASequentialJobFillsTheBudget)
{
    // A range save keeps the byte budget full; Ctrl+F1 meanwhile must not be
    // dropped for it.
    TempFolder dir;
    const int maxPending = 2;
    // Two pending for snapshots and one worker, but a budget of 64 frames lets the twelve waiting
    // range jobs queue beyond that limit.
    ImageWriter writer(maxPending, 1);
    const auto frame = makeFrame();
    writer.setByteBudget(64 * frame->sizeInBytes());
    for (int i = 0; i < 12; ++i) {
        ImageJob j = job(dir.path(), ImageFormat::Png, "RANGE_", frame, i);
        j.displaySize = QSize(2560, 1920); // slow to encode: they stay queued
        ASSERT_TRUE(writer.submitWaiting(std::move(j)));
    }
    ASSERT_GT(writer.pending(), maxPending);
    // The snapshots go in even though pending is above 2. Only the third is refused, because the
    // snapshots' own limit of 2 is full.
    EXPECT_TRUE(Submitted(writer, job(dir.path(), ImageFormat::Jpeg, "SHOT_")));
    EXPECT_TRUE(Submitted(writer, job(dir.path(), ImageFormat::Jpeg, "SHOT_")));
    EXPECT_FALSE(Submitted(writer, job(dir.path(), ImageFormat::Jpeg, "SHOT_"))) << "the snapshots' own limit holds";
    ASSERT_TRUE(writer.waitForDone(120000));
    // The total is twelve range images plus two snapshots.
    EXPECT_EQ(writer.written(), 14u);
    EXPECT_EQ(writer.dropped() - writer.droppedBusy(), 1u);
}

TEST(ImageWriter, EachAcceptedJobIsToldOnceWhetherItWasSaved)
{
    // A sequential job counts its images by this call; after a failure the
    // jobs thrown away are told too, so it never waits for them.
    TempFolder dir;
    // A file stands where the folder of jobs 3 to 5 would be, so the first of them fails with
    // NotAFolder.
    dir.write("blocked", "a file where the folder should be");
    std::mutex mutex;
    QList<QPair<int, bool>> told;
    QList<SaveProblem> reasons;
    QStringList folders;
    ImageWriter writer(8, 2);
    auto counted = [&](ImageJob j, int number) {
        // `done` is called on the writer's threads, so every append is made under the mutex.
        j.done = [&, number](bool saved, const CaptureFailure& failure) {
            std::lock_guard lock(mutex);
            told << qMakePair(number, saved);
            reasons << failure.problem;
            folders << failure.folder;
        };
        return j;
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writer.submitWaiting(counted(job(dir.path()), i)));
    // Once the first of these fails the writer takes no more until the
    // failure is told, so only the accepted ones count.
    int accepted = 3;
    for (int i = 3; i < 6; ++i)
        accepted += writer.submitWaiting(counted(job(dir.file("blocked")), i));
    ASSERT_TRUE(writer.waitForDone(20000));
    // The lock also makes the callbacks' appends visible to this thread before they are read.
    std::lock_guard lock(mutex);
    // Job 3 is always taken, because the failure cannot be recorded before it is submitted; jobs 4
    // and 5 may be refused.
    ASSERT_GE(accepted, 4);
    ASSERT_EQ(told.size(), accepted);
    for (int i = 0; i < accepted; ++i) {
        EXPECT_EQ(told[i].first, i) << "in submit order";
        EXPECT_EQ(told[i].second, i < 3) << i;
    }
    EXPECT_EQ(reasons[3], SaveProblem::NotAFolder) << "the failing image says why";
    EXPECT_EQ(folders[3], dir.file("blocked"));
    // Jobs thrown away after the failure are told with an empty folder.
    for (int i = 4; i < accepted; ++i)
        EXPECT_EQ(folders[i], "") << "thrown away after the failure: " << i;
    EXPECT_EQ(writer.written(), 3u);
    EXPECT_EQ(writer.failures(), 1u);
}
