#include "playback/titlesteps.h"

#include "playback/discnavigation.h"
#include "playback/player.h"

namespace framelift {

namespace {

// The player's navigation while it holds a disc; null otherwise.
DiscNavigation* NavigationOf(Player& player)
{
    auto* navigation = dynamic_cast<DiscNavigation*>(&player);
    return navigation && player.PlayPosition() >= 0 ? navigation : nullptr;
}

} // namespace

TitleNow CurrentTitle(Player& player)
{
    TitleNow now;
    if (DiscNavigation* navigation = NavigationOf(player)) {
        now.title = navigation->CurrentTitle();
        if (const TitleInfo* title = navigation->Structure().Title(now.title))
            now.lengthMs = title->lengthMs;
    }
    // A menu, or a player without the disc's structure: the player's own figure.
    if (now.lengthMs <= 0 && player.PlayPosition() >= 0)
        now.lengthMs = qint64(player.TotalSeconds()) * 1000;
    return now;
}

bool NextChapter(Player& player)
{
    DiscNavigation* navigation = NavigationOf(player);
    if (navigation)
        navigation->NextChapter();
    return navigation != nullptr;
}

bool PreviousChapter(Player& player)
{
    DiscNavigation* navigation = NavigationOf(player);
    if (navigation)
        navigation->PreviousChapter();
    return navigation != nullptr;
}

} // namespace framelift
