// The seeded command storm of the whole window: one case per seed
// (FRAMELIFT_STORM_SEEDS, default "1 2 3", each FRAMELIFT_STORM_STEPS long,
// default 300). Each seed runs in a process of its own, so a crash or a hang
// fails that case with the steps that led there and the threads' stacks
// printed above; the case's name gives the seed to replay.
#include "commandstorm.h"
#include "unprivileged.h"

#include <QGuiApplication>

#include <csignal>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

using namespace framelift::test;

namespace {

class CommandStorm : public ::testing::TestWithParam<quint32> {};

TEST_P(CommandStorm, Seed)
{
    const quint32 seed = GetParam();
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "the storm drives real windows: it needs a display (Xvfb under scripts/test), not "
                     << qPrintable(QGuiApplication::platformName());
    if (InChildRun()) {
        StormOptions options;
        options.seed = seed;
        options.steps = StormStepsFromEnvironment();
        const StormReport report = RunCommandStorm(options);
        EXPECT_EQ(report.stepsRun, options.steps);
        // A long storm that saved nothing never reached the capture commands.
        if (options.steps >= 100) {
            EXPECT_GT(report.imagesSaved, 0) << "seed " << seed;
        }
        for (const QString& finding : report.findings)
            ADD_FAILURE() << "seed " << seed << ": " << qPrintable(finding);
        return;
    }
    ChildRun how;
    how.unprivileged = false;
    const int status = RunCurrentTestAgain(how);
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
INSTANTIATE_TEST_SUITE_P(Regression, CommandStorm, ::testing::Values(101u), SeedName);

} // namespace
