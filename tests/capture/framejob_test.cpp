// Sequential capture jobs on the test discs, whose every frame shows its
// number: a stretch gives every frame once, in order, with the metadata
// agreeing with the pixels; an open stretch reads no further than it is
// allowed; Cancel leaves only whole images; a stretch outside the title, a
// disc that cannot be read and a folder that cannot be written say so.
#include "damagedisc.h"
#include "savedimages.h"
#include "scrambledisc.h"
#include "submitted.h"
#include "tempfolder.h"
#include "waitfor.h"

#include "capture/framejob.h"
#include "capture/imagewriter.h"
#include "disc/timecode.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace framelift;
using namespace framelift::test;

namespace {

const QString kFixtures = QStringLiteral(FRAMELIFT_FIXTURE_DIR);

// One job into a folder of its own, with what its signals and the writer's said.
struct JobRun {
    TempFolder out;
    ImageWriter writer{8, 2};
    QObject context;
    std::unique_ptr<FrameJob> job;
    std::optional<FrameJobResult> result;
    QList<FrameJobProgress> progress;
    QList<CaptureFailure> failures;

    QString folder() const { return out.file("images"); }

    FrameJobPlan plan(const QString& disc, int title, qint64 first, qint64 last, ImageFormat format = ImageFormat::Jpeg)
    {
        FrameJobPlan s;
        s.disc = disc.startsWith(u'/') ? disc : kFixtures + u'/' + disc;
        s.title = title;
        s.first = first;
        s.last = last;
        s.request.folder = folder();
        s.request.prefix = "F_";
        s.request.format = format;
        s.request.discLabel = "LABEL";
        return s;
    }

    void start(const FrameJobPlan& s)
    {
        QObject::connect(&writer, &ImageWriter::saveFailed, &context, [this](const CaptureFailure& f) { failures << f; });
        job = std::make_unique<FrameJob>(writer, s);
        QObject::connect(job.get(), &FrameJob::progressed, &context, [this](const FrameJobProgress& p) { progress << p; });
        QObject::connect(job.get(), &FrameJob::finished, &context, [this](const FrameJobResult& r) { result = r; });
        job->Start();
    }

    bool finish(int ms = 60000) { return WaitFor([&] { return result.has_value(); }, ms); }
    quint64 saved() const { return job->Progress().saved; }
};

} // namespace

TEST(FrameJob, AStretchGivesEveryFrameOnceInOrderOnEachDisc)
{
    struct Case {
        const char* disc;
        int title;
        qint64 first, last;      // last may be TitleEnd
        qint64 lastFrame;        // the frame that comes last
        ImageFormat format;
        QSize size;
        FrameRate rate;
        int pixelOffset;         // the picture's number is the frame's plus this
        std::function<int(qint64)> chapter; // null: not checked
    };
    const Case cases[] = {
        {"movie.iso", 1, 0, 24, 24, ImageFormat::Png, {768, 576}, kPalRate, 0, [](qint64) { return 1; }},
        // Chapters asked for every 5 s start at the GOP nearest (frame 120):
        // the stretch crosses from chapter 1 into 2.
        {"movie.iso", 1, 112, 128, 128, ImageFormat::Jpeg, {768, 576}, kPalRate, 0, [](qint64 f) { return 1 + int(f >= 120); }},
        {"movie.iso", 1, 493, FrameJob::TitleEnd, 499, ImageFormat::Jpeg, {768, 576}, kPalRate, 0, nullptr},
        {"wide.iso", 1, 10, 20, 20, ImageFormat::Jpeg, {1024, 576}, kPalRate, 0, nullptr},
        {"ntsc.iso", 1, 85, 100, 100, ImageFormat::Jpeg, {640, 480}, kNtscRate, 0, nullptr},
        // Each chapter of title 1 is a clip of its own whose time stamps start again.
        {"nav.iso", 1, 95, 105, 105, ImageFormat::Jpeg, {768, 576}, kPalRate, 0, [](qint64 f) { return 1 + int(f / 100); }},
        {"nav.iso", 2, 0, 12, 12, ImageFormat::Png, {768, 576}, kPalRate, 500, [](qint64) { return 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 title %2 from %3").arg(c.disc).arg(c.title).arg(c.first).toStdString());
        JobRun run;
        run.start(run.plan(c.disc, c.title, c.first, c.last, c.format));
        ASSERT_TRUE(run.finish());
        const qint64 count = c.lastFrame - c.first + 1;
        EXPECT_EQ(run.result->end, FrameJobEnd::Done);
        EXPECT_EQ(run.result->saved, quint64(count));
        EXPECT_EQ(run.result->total, count);
        const QList<SavedImage> images = ReadSavedImages(run.folder());
        ASSERT_EQ(images.size(), count);
        EXPECT_EQ(CheckRun(images, c.first, c.pixelOffset), "");
        EXPECT_EQ(images.first().name, c.format == ImageFormat::Png ? "F_00001.png" : "F_00001.jpg");
        for (const SavedImage& s : images) {
            EXPECT_EQ(s.size, c.size) << s.name.toStdString();
            EXPECT_EQ(s.title, c.title) << s.name.toStdString();
            EXPECT_EQ(s.timecode, FormatTimecode(s.frame, c.rate)) << s.name.toStdString();
            EXPECT_EQ(s.disc, "LABEL");
            if (c.chapter) {
                EXPECT_EQ(s.chapter, c.chapter(s.frame)) << s.name.toStdString();
            }
        }
        EXPECT_EQ(StrayFiles(run.folder(), "F_"), QStringList());
        ASSERT_FALSE(run.progress.isEmpty());
        EXPECT_EQ(run.progress.last().saved, quint64(count));
        EXPECT_EQ(run.progress.last().total, count);
        EXPECT_EQ(run.progress.last().waiting, 0u);
    }
}

TEST(FrameJob, AnOpenStretchReadsOnlyAsFarAsItIsAllowed)
{
    // As Each Frame runs it: the frame on screen moves on, then the stretch
    // is ended at the frame shown when it is switched off.
    JobRun run;
    run.start(run.plan("movie.iso", 1, 40, FrameJob::OpenEnd));
    run.job->AllowUpTo(44);
    ASSERT_TRUE(WaitFor([&] { return run.saved() == 5; }));
    QThread::msleep(300); // time enough to read far ahead, were it allowed
    EXPECT_EQ(run.saved(), 5u);
    EXPECT_EQ(run.job->Progress().total, -1) << "the end is still open";
    EXPECT_EQ(run.job->TitleFrames(), 500);
    run.job->AllowUpTo(42); // the picture went back: what is allowed never shrinks
    run.job->AllowUpTo(48);
    ASSERT_TRUE(WaitFor([&] { return run.saved() == 9; }));
    EXPECT_FALSE(run.result.has_value());
    run.job->Finish(52);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.result->end, FrameJobEnd::Done);
    EXPECT_EQ(run.result->total, 13);
    const QList<SavedImage> images = ReadSavedImages(run.folder());
    ASSERT_EQ(images.size(), 13);
    EXPECT_EQ(CheckRun(images, 40), "");
}

TEST(FrameJob, TheEndNeverTakesBackWhatWasHandedOver)
{
    const struct {
        const char* name;
        qint64 allowed; // -1: nothing allowed before the end is named
        qint64 last;    // the end named
        qint64 images;
    } cases[] = {
        {"end before the frames read", 50, 45, 11},
        {"end before the first frame", -1, 30, 0},
        {"end at the title's end", 50, FrameJob::TitleEnd, 460},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun run;
        run.start(run.plan("movie.iso", 1, 40, FrameJob::OpenEnd));
        if (c.allowed >= 0) {
            run.job->AllowUpTo(c.allowed);
            ASSERT_TRUE(WaitFor([&] { return run.saved() == quint64(c.allowed - 40 + 1); }));
        }
        run.job->Finish(c.last);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.result->end, FrameJobEnd::Done);
        EXPECT_EQ(run.result->total, c.images);
        const QList<SavedImage> images = ReadSavedImages(run.folder());
        EXPECT_EQ(images.size(), c.images);
        EXPECT_EQ(CheckRun(images, 40), "");
    }
}

TEST(FrameJob, CancelLeavesOnlyWholeImagesOfTheFramesFromTheStart)
{
    JobRun run;
    run.writer.setByteBudget(1); // one frame at a time: the reader waits for each
    run.start(run.plan("movie.iso", 1, 100, 499, ImageFormat::Png));
    ASSERT_TRUE(WaitFor([&] { return run.saved() >= 10; }));
    run.job->Cancel();
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.result->end, FrameJobEnd::Cancelled);
    ASSERT_TRUE(run.writer.waitForDone(20000));
    const QList<SavedImage> images = ReadSavedImages(run.folder());
    EXPECT_EQ(images.size(), qsizetype(run.result->saved));
    EXPECT_GE(images.size(), 10);
    EXPECT_LT(images.size(), 400) << "it stopped on the cancel, not at the end";
    EXPECT_EQ(CheckRun(images, 100), "");
    EXPECT_EQ(StrayFiles(run.folder(), "F_"), QStringList()) << "no temporary or damaged file";
    EXPECT_TRUE(run.failures.isEmpty());
}

TEST(FrameJob, WhatCannotBeReadOrSavedEndsTheJobWithItsReason)
{
    TempFolder scratch;
    ASSERT_TRUE(CopyScrambled(kFixtures + "/movie", scratch.file("scrambled")));
    scratch.write("notes.txt", "not a disc");
    const struct {
        const char* name;
        QString disc;
        int title;
        qint64 first, last;
        bool clampEnd;
        bool folderIsAFile;
        FrameJobEnd end;
        DiscError error;
        qint64 images; // saved: the frames 490 on
    } cases[] = {
        {"first frame past the title", "movie.iso", 1, 500, 510, false, false, FrameJobEnd::OutOfRange, DiscError::None, 0},
        {"last frame past the title", "movie.iso", 1, 490, 520, false, false, FrameJobEnd::OutOfRange, DiscError::None, 0},
        {"last frame past the title, clamped", "movie.iso", 1, 490, 520, true, false, FrameJobEnd::Done, DiscError::None, 10},
        {"no such title", "movie.iso", 7, 0, 10, false, false, FrameJobEnd::DiscFailed, DiscError::NoSuchTitle, 0},
        {"not a disc", scratch.file("notes.txt"), 1, 0, 10, false, false, FrameJobEnd::DiscFailed, DiscError::Damaged, 0},
        {"encrypted", scratch.file("scrambled"), 1, 0, 10, false, false, FrameJobEnd::DiscFailed, DiscError::Encrypted, 0},
        {"a file where the folder goes", "movie.iso", 1, 490, 499, false, true, FrameJobEnd::SaveFailed, DiscError::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun run;
        if (c.folderIsAFile)
            run.out.write("images", "in the way");
        FrameJobPlan plan = run.plan(c.disc, c.title, c.first, c.last);
        plan.clampEnd = c.clampEnd;
        run.start(plan);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.result->end, c.end);
        EXPECT_EQ(run.result->discError, c.error);
        EXPECT_EQ(run.result->saved, quint64(c.images));
        if (c.end == FrameJobEnd::OutOfRange) {
            EXPECT_EQ(run.result->titleFrames, 500);
        }
        if (c.end == FrameJobEnd::DiscFailed) {
            EXPECT_FALSE(run.result->detail.isEmpty());
        }
        ASSERT_TRUE(run.writer.waitForDone(20000));
        if (c.folderIsAFile) {
            EXPECT_EQ(run.result->saveFailure.problem, SaveProblem::NotAFolder);
            EXPECT_EQ(run.result->saveFailure.folder, run.folder());
            ASSERT_TRUE(WaitFor([&] { return !run.failures.isEmpty(); }, 5000));
            Pump(100);
            ASSERT_EQ(run.failures.size(), 1) << "one failure, told once";
            EXPECT_EQ(run.failures[0].problem, SaveProblem::NotAFolder);
            EXPECT_EQ(run.out.read("images"), "in the way");
        } else {
            const QList<SavedImage> images = ReadSavedImages(run.folder());
            EXPECT_EQ(images.size(), c.images);
            EXPECT_EQ(CheckRun(images, 490), "");
            EXPECT_TRUE(run.failures.isEmpty());
        }
    }
}

TEST(FrameJob, AnotherCapturesFailureStopsItEvenAfterTheUserWasTold)
{
    // A snapshot into a blocked folder fails while Each Frame waits for the
    // picture to move on; the window tells the user and the writer takes jobs
    // again, but the job must not go on into a second failure.
    JobRun run;
    run.start(run.plan("movie.iso", 1, 40, FrameJob::OpenEnd));
    run.job->AllowUpTo(44);
    ASSERT_TRUE(WaitFor([&] { return run.saved() == 5; }));
    run.out.write("blocked", "a file where a folder should be");
    ImageJob snapshot{{run.out.file("blocked"), "IMG_", ImageFormat::Jpeg, "LABEL", {}},
                      std::make_shared<const QImage>(720, 576, QImage::Format_RGB32), QSize(768, 576)};
    ASSERT_TRUE(Submitted(run.writer, snapshot));
    ASSERT_TRUE(WaitFor([&] { return run.failures.size() == 1; }));
    run.writer.clearFailure(); // the user was told
    run.job->AllowUpTo(60);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.result->end, FrameJobEnd::SaveFailed);
    EXPECT_EQ(run.result->saveFailure.folder, "") << "not this job's own image";
    EXPECT_EQ(run.result->saved, 5u);
    EXPECT_EQ(ReadSavedImages(run.folder()).size(), 5);
    Pump(100);
    EXPECT_EQ(run.failures.size(), 1) << "no second failure";
}

TEST(FrameJob, FramesTheDiscCannotGiveAreGapsAndTheOthersKeepTheirNumbers)
{
    // Noise over ISO sectors 600-999 of the movie disc; stretches across the
    // damage, ending in it and lying inside it.
    TempFolder scratch;
    const QString damaged = scratch.file("damaged.iso");
    ASSERT_TRUE(CopyMovieWithNoise(damaged));
    const struct {
        qint64 first, last;
    } cases[] = {{100, 420}, {140, 250}, {200, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
        JobRun run;
        run.start(run.plan(damaged, 1, c.first, c.last));
        ASSERT_TRUE(run.finish());
        const FrameJobResult& r = *run.result;
        EXPECT_EQ(r.end, FrameJobEnd::Done);
        EXPECT_EQ(r.total, c.last - c.first + 1);
        ASSERT_FALSE(r.gaps.empty());
        EXPECT_EQ(qint64(r.saved) + r.missing(), r.total);
        const QList<SavedImage> images = ReadSavedImages(run.folder());
        EXPECT_EQ(images.size(), qint64(r.saved));
        // Every frame of the stretch is either saved, under its own number,
        // or in a gap; never both.
        qint64 at = c.first;
        size_t gap = 0;
        for (const SavedImage& image : images) {
            while (gap < r.gaps.size() && r.gaps[gap].first == at)
                at = r.gaps[gap++].last + 1;
            EXPECT_EQ(image.frame, at) << image.name.toStdString();
            EXPECT_TRUE(image.pixels < 0 || image.pixels == image.frame) << image.name.toStdString();
            at = image.frame + 1;
        }
        while (gap < r.gaps.size() && r.gaps[gap].first == at)
            at = r.gaps[gap++].last + 1;
        EXPECT_EQ(gap, r.gaps.size()) << "the gaps lie between the images, in order";
        EXPECT_EQ(at, c.last + 1);
    }
}

TEST(FrameJob, ItsSignalsReachNoOneOnceItIsGone)
{
    // The job ended on the reading and writing threads, and its owner lets
    // it go before the window's thread came round to its signals: none of
    // them may reach a receiver that lives on (it would look at a job that
    // is gone). A receiver on the job's own thread hears them while the job
    // is still there.
    const struct {
        const char* name;
        bool deleteFirst;
    } cases[] = {{"let go before the signals came", true}, {"kept until they came", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun run;
        bool gone = false;
        int heardAfterGone = 0, heard = 0;
        run.start(run.plan("movie.iso", 1, 10, 14));
        QObject::connect(run.job.get(), &QObject::destroyed, [&] { gone = true; });
        QObject::connect(run.job.get(), &FrameJob::finished, &run.context, [&](const FrameJobResult&) {
            ++heard;
            heardAfterGone += gone;
        });
        QObject::connect(run.job.get(), &FrameJob::progressed, &run.context, [&] { heardAfterGone += gone; });
        // Ended on its threads; its signals wait for this thread, which
        // handles no event meanwhile.
        for (int ms = 0; ms < 60000 && !run.job->Finished(); ms += 5)
            QThread::msleep(5);
        ASSERT_TRUE(run.job->Finished());
        QThread::msleep(50);
        if (c.deleteFirst)
            run.job.reset();
        Pump(100);
        EXPECT_EQ(heardAfterGone, 0);
        EXPECT_EQ(heard, c.deleteFirst ? 0 : 1);
        ASSERT_TRUE(run.writer.waitForDone(10000));
        EXPECT_EQ(ReadSavedImages(run.folder()).size(), 5);
    }
}

// Stills cancelled while the title is still being scanned: the job ends
// cancelled with the stills it knew of as not saved (at least one), so the
// user hears it as of a cancelled range instead of nothing.
TEST(FrameJob, StillsCancelledDuringTheScanCountAsNotSaved)
{
    JobRun run;
    FrameJobPlan plan = run.plan("movie.iso", 1, 0, FrameJob::TitleEnd);
    plan.stills = StillsPer::Shot;
    bool cancelled = false;
    run.start(plan);
    // Cancelled at the scan's first word, on the window's thread as the dialog does.
    QObject::connect(run.job.get(), &FrameJob::progressed, &run.context, [&](const FrameJobProgress& p) {
        if (p.scanned >= 0 && !cancelled) {
            cancelled = true;
            run.job->Cancel();
        }
    });
    ASSERT_TRUE(run.finish());
    if (run.result->end == FrameJobEnd::Done)
        GTEST_SKIP() << "the scan ended before the cancel reached it (a very loaded machine)";
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(run.result->end, FrameJobEnd::Cancelled);
    EXPECT_EQ(run.saved(), 0u);
    EXPECT_GE(run.job->Progress().waiting, 1u) << "a cancel nobody would hear of";
    EXPECT_LT(run.job->Progress().scanned, 0);
}
