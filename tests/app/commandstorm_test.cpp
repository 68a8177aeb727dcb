// The seeded command storm of the whole window: one case per seed
// (FRAMELIFT_STORM_SEEDS, default "1 2 3", each FRAMELIFT_STORM_STEPS long,
// default 60; the regression seeds run as far as their fault was found). Each seed runs in a process of its own, so a crash or a hang
// fails that case with the steps that led there and the threads' stacks
// printed above; the case's name gives the seed to replay. The seeds that
// once found a fault run as regression cases, and the record that checks
// the saved images is itself tested against each kind of damage.
#include "commandstorm.h"
#include "commandstormimages.h"
#include "framecode.h"
#include "tempfolder.h"
#include "unprivileged.h"

#include "capture/imageencoder.h"
#include "capture/imagemetadata.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

using namespace framelift;
using namespace framelift::test;

namespace {

// A picture of the test discs showing number: the code make-discs paints
// (two rows of ten 64-pixel blocks from x 40, y 160 and 256; white is 1).
QImage Painted(int number)
{
    QImage image(720, 576, QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&image);
    for (int bit = 0; bit < 10; ++bit) {
        const bool set = (number >> bit) & 1;
        p.fillRect(40 + bit * 64, 160, 64, 64, set ? Qt::white : Qt::black);
        p.fillRect(40 + bit * 64, 256, 64, 64, set ? Qt::black : Qt::white);
    }
    return image;
}

// The storm's record over a snapshot folder holding "NAV Images".
struct Ledger {
    TempFolder folder;
    QString images = folder.file("shots/NAV Images");
    StormImages record{folder.file("shots"), QStringLiteral("IMG_")};

    Ledger() { QDir().mkpath(images); }
    // Writes IMG_<n>.png showing shown and naming frame of title, as the writer
    // reports it (exact or not).
    QString save(int n, int shown, qint64 frame, int title = 1, bool exact = true)
    {
        const FrameInfo info{title, frame, 1, QStringLiteral("00:00:00:00"), exact};
        const QString path = images + QStringLiteral("/IMG_%1.png").arg(n, 5, 10, QLatin1Char('0'));
        folder.write(path.mid(folder.path().size() + 1),
                     EncodePng(Painted(shown), QSize(768, 576), BuildMetadata(info, QStringLiteral("NAV"))));
        record.Saved(path, info);
        return path;
    }
};

TEST(CommandStormImages, ACleanFolderHasNothingToSay)
{
    Ledger l;
    ASSERT_EQ(DecodeFrameNumber(Painted(321)), 321) << "the painted code reads back";
    l.save(1, 42, 42);
    l.save(2, 510, 10, 2);           // the second title of the navigation disc counts from 500
    l.save(3, 99, 40, 1, false);     // a picture of the playing player names an estimate
    l.record.Scan();
    EXPECT_EQ(l.record.Check(), QStringList());
    EXPECT_EQ(l.record.saved(), 3);
    EXPECT_EQ(l.record.exact(), 2);
}

TEST(CommandStormImages, EachKindOfDamageIsFound)
{
    Ledger l;
    l.save(1, 43, 42);                                    // exact, but shows the next frame
    const QString changed = l.save(2, 7, 7);
    const QString cut = l.save(3, 8, 8);
    l.record.Scan();
    l.folder.write(changed.mid(l.folder.path().size() + 1),
                   EncodePng(Painted(9), QSize(768, 576), BuildMetadata({1, 7, 1, {}, true}, "NAV")));
    QFile truncated(cut);
    ASSERT_TRUE(truncated.resize(truncated.size() / 2));
    l.folder.write("shots/NAV Images/.IMG_00004.png.part", "half an image");
    l.folder.write("shots/stray.txt", "x");
    const QString gone = l.save(5, 11, 11);
    QFile::remove(gone);
    l.record.Saved(changed, {1, 7, 1, {}, true});         // the same name reported twice

    const QString all = l.record.Check().join(u'\n');
    EXPECT_TRUE(all.contains("IMG_00001.png is the exact frame 42 of title 1 of NAV, but its picture shows 43"))
        << qPrintable(all);
    EXPECT_TRUE(all.contains("IMG_00002.png changed after it was first written")) << qPrintable(all);
    EXPECT_TRUE(all.contains("IMG_00003.png does not decode whole")) << qPrintable(all);
    EXPECT_TRUE(all.contains(".IMG_00004.png.part is left in the image folder")) << qPrintable(all);
    EXPECT_TRUE(all.contains("stray.txt lies in the snapshot folder itself")) << qPrintable(all);
    EXPECT_TRUE(all.contains("IMG_00005.png went away after it was written")) << qPrintable(all);
    EXPECT_TRUE(all.contains("IMG_00002.png was reported saved twice")) << qPrintable(all);
}

class CommandStorm : public ::testing::TestWithParam<quint32> {};

// A regression seed runs past the step where it found its fault (seed 101
// crashed at step 195 of its replay, seed 300 went wrong from step 97 on),
// whatever FRAMELIFT_STORM_STEPS asks; any other seed runs its steps from
// there, else 60 (about a minute; the ASan run takes 300).
int StepsOf(quint32 seed)
{
    switch (seed) {
    case 101:
        return std::max(220, StormStepsFromEnvironment(0));
    case 300:
        return std::max(140, StormStepsFromEnvironment(0));
    default:
        return StormStepsFromEnvironment(60);
    }
}

TEST_P(CommandStorm, Seed)
{
    const quint32 seed = GetParam();
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "the storm drives real windows: it needs a display (Xvfb under scripts/test), not "
                     << qPrintable(QGuiApplication::platformName());
    if (InChildRun()) {
        StormOptions options;
        options.seed = seed;
        options.steps = StepsOf(seed);
        const StormReport report = RunCommandStorm(options);
        // The run that started this one learns that the storm took place.
        QFile summary(qEnvironmentVariable("FRAMELIFT_STORM_REPORT"));
        if (summary.open(QIODevice::WriteOnly))
            summary.write(StormSummaryLine(seed, report).toUtf8());
        EXPECT_EQ(report.stepsRun, options.steps);
        // A long storm that saved nothing never reached the capture commands.
        if (options.steps >= 100) {
            EXPECT_GT(report.imagesSaved, 0) << "seed " << seed;
        }
        for (const QString& finding : report.findings)
            ADD_FAILURE() << "seed " << seed << ": " << qPrintable(finding);
        return;
    }
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString summaryFile = scratch.filePath(QStringLiteral("summary"));
    ChildRun how;
    how.unprivileged = false;
    how.environment << QStringLiteral("FRAMELIFT_STORM_REPORT=") + summaryFile;
    const int status = RunCurrentTestAgain(how);
    QFile summary(summaryFile);
    const QString line = summary.open(QIODevice::ReadOnly) ? QString::fromUtf8(summary.readAll()) : QString();
    if (status == 0) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("storm-summary seed=%1 ").arg(seed)))
            << "seed " << seed << ": the run passed but the storm never took place";
    }
    std::printf("%s\n", qPrintable(line));
    std::string why = "status " + std::to_string(status);
    if (status > 128)
        why += std::string(" (") + strsignal(status - 128) + ")";
    else if (status == 124)
        why += " (a hang)";
    EXPECT_EQ(status, 0) << "seed " << seed << ": the storm ended with " << why
                         << "; its steps, findings and any stacks are above. Replay: FRAMELIFT_STORM_SEEDS=" << seed
                         << " ctest -R 'CommandStorm.Seed/seed" << seed << "$'";
}

std::string SeedName(const ::testing::TestParamInfo<quint32>& info)
{
    return "seed" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Storm, CommandStorm, ::testing::ValuesIn(StormSeedsFromEnvironment()), SeedName);

// Seeds that once found a fault run every time; the seed alone replays its steps.
//  101: a frame job's queued "finished" was handled after the job was
//       destroyed (Each Frame on right after the same disc was opened again,
//       then off): a crash.
//  300: after a seek click, pause and a step back in the navigation disc's
//       first title, exact images named frames 152-154 but showed 24-26, the
//       same places one chapter earlier (its chapters' time stamps restart).
INSTANTIATE_TEST_SUITE_P(Regression, CommandStorm, ::testing::Values(101u, 300u), SeedName);

} // namespace
