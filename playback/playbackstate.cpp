#include "playback/playbackstate.h"

#include <QEvent>
#include <QWidget>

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

void PlaybackState::WatchControls(QWidget* mediaRecord, QWidget* logoCover)
{
    for (QWidget* w : {mediaRecord_.data(), logoCover_.data()})
        if (w)
            w->removeEventFilter(this);
    mediaRecord_ = mediaRecord;
    logoCover_ = logoCover;
    for (QWidget* w : {mediaRecord, logoCover})
        if (w)
            w->installEventFilter(this);
    mediaOn_ = MediaOn();
    showing_ = DiscShowing();
}

bool PlaybackState::MediaOn() const
{
    return mediaRecord_ && mediaRecord_->isEnabled();
}

bool PlaybackState::DiscShowing() const
{
    return logoCover_ && logoCover_->isHidden();
}

bool PlaybackState::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == mediaRecord_ && type == QEvent::EnabledChange && MediaOn() != mediaOn_) {
        mediaOn_ = !mediaOn_;
        emit mediaOnChanged(mediaOn_);
    } else if (watched == logoCover_ && (type == QEvent::ShowToParent || type == QEvent::HideToParent)
               && DiscShowing() != showing_) {
        showing_ = !showing_;
        emit discShowingChanged(showing_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace framelift
