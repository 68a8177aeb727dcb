/*
 * Copies a disc-navigating player's deinterlacing, still subtitle stream and crop into the plan;
 * any other player leaves the plan untouched.
 */
#include "app/asshown.h"

#include "playback/discnavigation.h"
#include "playback/player.h"

namespace framelift {

void SaveAsShown(const Player& player, FrameJobPlan& plan)
{
    if (const auto* navigation = dynamic_cast<const DiscNavigation*>(&player)) {
        plan.reader.deinterlace = navigation->Deinterlace();
        plan.reader.subtitleStream = navigation->StillSubtitleStream();
        plan.crop = navigation->Crop();
    }
}

} // namespace framelift
