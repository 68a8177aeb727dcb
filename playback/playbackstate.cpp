/*
 * Keeps the playback facts as plain members, and each setter compares the new value with the
 * stored one and emits its signal only when they differ. Two flags are not set but watched:
 * WatchControls installs this object as an event filter on the media-controls record and on the
 * logo's cover, and eventFilter turns their enabled and show or hide changes into mediaOnChanged
 * and discShowingChanged, measured against the readings cached in mediaOn_ and showing_.
 */
#include "playback/playbackstate.h"

#include "system/driveenumerator.h"

#include <QEvent>
#include <QWidget>

namespace framelift {

void PlaybackState::SetDisc(const DiscSource& disc, const QString& label)
{
    // A change of kind, path, problem or label alone is enough to emit changed; an identical disc
    // with the same label emits nothing.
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

void PlaybackState::SetDriveCaptions(const QStringList& captions)
{
    if (captions == driveCaptions_)
        return;
    driveCaptions_ = captions;
    emit changed();
}

PlaybackState::DriveChoice PlaybackState::DriveItem(int index, const QString& noDrives, const QString& noDisc) const
{
    DriveChoice choice;
    // While item 0 reads noDrives the menu lists no drive, so no index opens anything; an index
    // outside the captions opens nothing either.
    if (index < 0 || index >= driveCaptions_.size() || driveCaptions_.value(0) == noDrives)
        return choice;
    const QString& caption = driveCaptions_[index];
    if (caption.startsWith(noDisc, Qt::CaseSensitive))
        return choice;
    choice.opens = true;
    // value() gives an empty name when driveNames_ is shorter than the captions.
    choice.drive = driveNames_.value(index);
    choice.label = DiscLabelFromCaption(caption, choice.drive);
    return choice;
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

namespace {

// One change of a flag: its signal once, nothing for the same value again.
template <typename Signal>
void Switch(PlaybackState* state, bool& flag, bool on, Signal signal)
{
    if (flag == on)
        return;
    flag = on;
    // The signal arrives as a member pointer and is emitted on state.
    emit(state->*signal)(on);
}

} // namespace

void PlaybackState::SetContinuous(bool on)
{
    Switch(this, continuous_, on, &PlaybackState::continuousChanged);
}

void PlaybackState::SetTimed(bool on)
{
    Switch(this, timed_, on, &PlaybackState::timedChanged);
}

void PlaybackState::SetEachFrame(bool on)
{
    Switch(this, eachFrame_, on, &PlaybackState::eachFrameChanged);
}

void PlaybackState::SetFrameJobRunning(bool running)
{
    Switch(this, frameJob_, running, &PlaybackState::frameJobChanged);
}

void PlaybackState::WatchControls(QWidget* mediaRecord, QWidget* logoCover)
{
    // The filter comes off the former widgets first, so a widget no longer watched stops
    // reporting; QPointer reads null for one already destroyed.
    for (QWidget* w : {mediaRecord_.data(), logoCover_.data()})
        if (w)
            w->removeEventFilter(this);
    mediaRecord_ = mediaRecord;
    logoCover_ = logoCover;
    for (QWidget* w : {mediaRecord, logoCover})
        if (w)
            w->installEventFilter(this);
    // The cache starts from the widgets as they are now, so only a later flip from this reading
    // emits.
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
    // An event that leaves the reading as cached emits nothing.
    if (watched == mediaRecord_ && type == QEvent::EnabledChange && MediaOn() != mediaOn_) {
        mediaOn_ = !mediaOn_;
        emit mediaOnChanged(mediaOn_);
    } else if (watched == logoCover_ && (type == QEvent::ShowToParent || type == QEvent::HideToParent)
               && DiscShowing() != showing_) {
        showing_ = !showing_;
        emit discShowingChanged(showing_);
    }
    // The base filter's result is returned, so the watched widgets still get every event.
    return QObject::eventFilter(watched, event);
}

} // namespace framelift
