#pragma once
// A player call that fails inside a click must not end the program: the
// action stops where it failed, as an unhandled error in a handler would.
#include "playback/player.h"

namespace framelift {

template <typename F> void GuardPlayer(F&& action)
{
    try {
        action();
    } catch (const PlayerError&) {
    }
}

} // namespace framelift
