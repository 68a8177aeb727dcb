#include "playback/playbackstate.h"

namespace framelift {

void PlaybackState::SetDisc(const DiscSource& disc, const QString& label)
{
    if (disc.kind == disc_.kind && disc.path == disc_.path && disc.problem == disc_.problem && label == label_)
        return;
    disc_ = disc;
    label_ = label;
    emit changed();
}

} // namespace framelift
