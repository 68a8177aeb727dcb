#include "playback/titlesteps.h"

#include "playback/vlcplayer.h"

#include <vlc/vlc.h>

#include <algorithm>

namespace framelift {

// The one place outside VlcPlayer that reaches its libVLC player.
struct TitleStepsAccess {
    static libvlc_media_player_t* Of(Player& player)
    {
        auto* vlc = dynamic_cast<VlcPlayer*>(&player);
        return vlc && vlc->active_ ? vlc->mp_ : nullptr;
    }
    // A jump, like a skip: the frame estimate starts over from libVLC's time.
    static bool Step(Player& player, void (*step)(libvlc_media_player_t*))
    {
        auto* vlc = dynamic_cast<VlcPlayer*>(&player);
        if (!vlc || !vlc->active_ || vlc->ended_)
            return false;
        step(vlc->mp_);
        vlc->estimator_.Seeked();
        return true;
    }
};

TitleNow CurrentTitle(Player& player)
{
    TitleNow now;
    if (libvlc_media_player_t* mp = TitleStepsAccess::Of(player)) {
        now.title = libvlc_media_player_get_title(mp);
        now.lengthMs = std::max<qint64>(0, libvlc_media_player_get_length(mp));
    }
    // Between a title and what follows it libVLC knows no length for a
    // moment; the player's own figure holds the title's meanwhile.
    if (now.lengthMs <= 0 && player.PlayPosition() >= 0)
        now.lengthMs = qint64(player.TotalSeconds()) * 1000;
    return now;
}

bool NextChapter(Player& player)
{
    return TitleStepsAccess::Step(player, &libvlc_media_player_next_chapter);
}

bool PreviousChapter(Player& player)
{
    return TitleStepsAccess::Step(player, &libvlc_media_player_previous_chapter);
}

} // namespace framelift
