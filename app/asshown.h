#pragma once
// A frame job saves its frames as the player shows them: with the player's
// deinterlacing, the subtitle it burns into stills, and its crop.
#include "capture/framejob.h"

namespace framelift {

class Player;

// Fills plan's reading and crop choices from player (left as they are for
// a player that does not navigate a disc).
void SaveAsShown(const Player& player, FrameJobPlan& plan);

} // namespace framelift
