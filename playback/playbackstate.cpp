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

void PlaybackState::SetDriveNames(const QStringList& names)
{
    if (names == driveNames_)
        return;
    driveNames_ = names;
    emit changed();
}

void PlaybackState::SetLoading(bool loading)
{
    if (loading == loading_)
        return;
    loading_ = loading;
    emit loadingChanged(loading);
}

void PlaybackState::SetMuted(bool muted)
{
    if (muted == muted_)
        return;
    muted_ = muted;
    emit mutedChanged(muted);
}

} // namespace framelift
