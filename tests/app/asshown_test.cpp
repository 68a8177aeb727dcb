// Frame jobs started from the window (Each Frame, Save Range, shot and
// chapter stills) save their frames as the player shows them.
#include "fakenavigation.h"

#include "app/asshown.h"

#include <gtest/gtest.h>

using namespace framelift;
using framelift::test::FakeNavigationPlayer;

namespace {

// Each case sets the fake navigating player's deinterlace mode, still-subtitle switch, subtitle
// stream and crop, then checks what SaveAsShown copies into the plan.
TEST(SaveAsShown, TheJobTakesThePlayersDeinterlacingSubtitleAndCrop)
{
    struct Case {
        const char* name;
        DeinterlaceMode mode;
        bool stillSubtitles;
        int stream;
        CropMode crop;
        // -1 means no subtitle in the plan: the player either has still subtitles off or shows no
        // stream, as in the second and third cases.
        int expectedStream;
    };
    const Case cases[] = {
        {"a subtitle shown, burnt in", DeinterlaceMode::Yadif, true, 0, CropMode::Auto, 0},
        {"stills without subtitles", DeinterlaceMode::Off, false, 0, CropMode::Off, -1},
        {"no subtitle shown", DeinterlaceMode::Blend, true, -1, CropMode::Auto, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNavigationPlayer player;
        player.mode = c.mode;
        player.stillSubtitles = c.stillSubtitles;
        player.stillSubtitleStream = c.stream;
        player.crop = c.crop;
        // A range (no stills), shot stills and chapter stills alike.
        for (const std::optional<StillsPer> per :
             {std::optional<StillsPer>(), std::optional(StillsPer::Shot), std::optional(StillsPer::Chapter)}) {
            // A fresh plan for each kind of job, so a value copied by the previous call cannot
            // make the next check pass.
            FrameJobPlan plan;
            plan.stills = per;
            SaveAsShown(player, plan);
            EXPECT_EQ(plan.reader.deinterlace, c.mode);
            EXPECT_EQ(plan.reader.subtitleStream, c.expectedStream);
            EXPECT_EQ(plan.crop, c.crop);
        }
    }
}

// The plan is preset to values a navigating player would overwrite; a FakePlayer must leave all
// three as they were.
TEST(SaveAsShown, APlayerThatDoesNotNavigateLeavesThePlanAsItIs)
{
    framelift::test::FakePlayer player;
    FrameJobPlan plan;
    plan.reader.deinterlace = DeinterlaceMode::Bob;
    plan.reader.subtitleStream = 2;
    plan.crop = CropMode::Auto;
    SaveAsShown(player, plan);
    EXPECT_EQ(plan.reader.deinterlace, DeinterlaceMode::Bob);
    EXPECT_EQ(plan.reader.subtitleStream, 2);
    EXPECT_EQ(plan.crop, CropMode::Auto);
}

} // namespace
