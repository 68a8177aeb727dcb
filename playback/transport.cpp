#include "playback/transport.h"

#include "capture/capturehost.h"
#include "playback/playerguard.h"
#include "playback/snapshotoptions.h"
#include "system/ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

namespace framelift {

Transport::Transport(Player& player, Settings& settings, const LanguageReader& lang,
                     const MediaControls& controls, IntervalPrompt prompt,
                     FreeSpaceQuery freeSpace, QObject* parent)
    : QObject(parent)
    , player_(player)
    , settings_(settings)
    , lang_(lang)
    , c_(controls)
{
    state_ = new PlaybackState(this);
    state_->WatchControls(c_.fullScreenButton, c_.logoHide);
    BuildSnapshotOptions();
    capture_ = dynamic_cast<CaptureHost*>(&player_);
    feedback_ = new CaptureFeedback(player_, settings_, lang_, this);
    const CaptureModes::Controls modeControls{c_.snapshotButton, c_.continuousSnapshotsButton,
                                              c_.timedSnapshotsButton, c_.snapshotsTimer};
    modes_ = std::make_unique<CaptureModes>(player_, settings_, *state_, modeControls, std::move(prompt),
                                            std::move(freeSpace), *feedback_);
    connect(feedback_, &CaptureFeedback::saveFailed, this,
            [this](const CaptureFailure& failure) { modes_->SaveFailed(failure); });
}

void Transport::SetMediaControlsEnabled(bool enabled)
{
    c_.editMenu->setEnabled(enabled);
    c_.editMenu->menuAction()->setEnabled(enabled);
    c_.snapshotButton->setEnabled(enabled);
    c_.fullScreenButton->setEnabled(enabled);
    c_.continuousSnapshotsButton->setEnabled(enabled);
    c_.timedSnapshotsButton->setEnabled(enabled);
    c_.playButton->setEnabled(enabled);
    c_.stopButton->setEnabled(enabled);
    c_.pauseButton->setEnabled(enabled);
    c_.rewindButton->setEnabled(enabled);
    c_.ffButton->setEnabled(enabled);
    if (enabled) {
        c_.continuousSnapshots->setEnabled(true);
        c_.timedSnapshots->setEnabled(true);
    }
}

// The loading state is kept in PlaybackState, never read back from the label:
// a pack may give the loading text as "" or as any other text the label shows.
void Transport::ShowLoading()
{
    c_.timeElapsed->setText(lang_.Text(QStringLiteral("020")));
    state_->SetLoading(true);
}

void Transport::PlayAction()
{
    if (player_.ItemCount() <= 0 || player_.IsPlaying())
        return;
    if (!state_->MediaOn())
        ShowLoading();
    player_.StartPlayback();
}

void Transport::Play()
{
    GuardPlayer([&] { PlayAction(); });
}

void Transport::Pause()
{
    GuardPlayer([&] {
        if (player_.PlayPosition() < 0 || !player_.IsPlaying())
            return;
        player_.PausePlayback();
        modes_->SwitchTimerOnPause();
    });
}

void Transport::StopAction()
{
    if (Loading())
        return;
    c_.movieProgress->setValue(0);
    c_.timeElapsed->setText(QString());
    // Stop ends every capture, whatever the player says.
    modes_->SwitchOff();
    if (player_.PlayPosition() < 0)
        return;
    player_.StopPlayback();
    player_.ClearItems();
}

void Transport::Stop()
{
    GuardPlayer([&] { StopAction(); });
}

void Transport::Rewind()
{
    GuardPlayer([&] {
        if (player_.PlayPosition() >= 0 && player_.IsPlaying())
            player_.SkipSeconds(-1);
    });
}

void Transport::FastForward()
{
    GuardPlayer([&] {
        if (player_.PlayPosition() >= 0 && player_.IsPlaying())
            player_.SkipSeconds(1);
    });
}

void Transport::Mute()
{
    GuardPlayer([&] {
        player_.SwitchMute();
        state_->SetMuted(!state_->Muted());
        c_.muteStatus->setText(state_->Muted() ? QStringLiteral("V") : QStringLiteral("U"));
    });
}

void Transport::VolumeChanged()
{
    if (state_->Muted()) {
        Mute();
        c_.muteStatus->repaint();
    }
    GuardPlayer([&] { player_.SetSoundVolume(c_.volumeSlider->value()); });
}

void Transport::Seek(int button, double x, double width)
{
    GuardPlayer([&] {
        if (button != Qt::LeftButton || player_.ItemCount() <= 0 || !(width > 0))
            return;
        player_.SetPlayPosition(static_cast<float>(x / width));
    });
}

void Transport::MovieTick()
{
    GuardPlayer([&] {
        float position = player_.PlayPosition();
        bool playing = player_.IsPlaying();
        if (position < 0 && !playing) {
            // An item that could not be played leaves the player idle; while
            // the disc is still being opened that is the opening's failure.
            if (player_.MediaFailed()) {
                player_.ClearItems();
                if (Loading())
                    FailurePath();
            }
            if (state_->MediaOn()) {
                SetMediaControlsEnabled(false);
                c_.movieProgress->setValue(0);
                c_.timeElapsed->setText(QString());
            }
            if (state_->DiscShowing())
                c_.logoHide->show();
            return;
        }
        if (state_->ContinuousOn()) {
            modes_->Capture();
            position = player_.PlayPosition(); // a capture may have stopped it
            playing = player_.IsPlaying();
        }
        // Read once a tick: each reading asks libVLC again, a hundred times a second.
        c_.movieProgress->setValue(static_cast<int>(position * 100));
        if (playing) {
            state_->SetLoading(false);
            c_.timeElapsed->setText(FormatDuration(player_.ElapsedSeconds()) + QStringLiteral(" / ")
                                    + FormatDuration(player_.TotalSeconds()));
            if (!state_->DiscShowing())
                c_.logoHide->hide();
            if (!state_->MediaOn())
                SetMediaControlsEnabled(true);
        }
        if (position >= 1)
            modes_->SwitchOff();
    });
}

void Transport::BuildSnapshotOptions()
{
    snapshotOptions_ = framelift::BuildSnapshotOptions(settings_, state_->discLabel());
}

// why is the resolver's reason when it refused the disc: said under the text.
void Transport::FailurePath(const QString& why)
{
    c_.timeElapsed->setText(QString());
    state_->SetLoading(false);
    const QString text = lang_.Text(QStringLiteral("07"));
    ui().message(why.isEmpty() ? text : text + u'\n' + why, QString(), MsgIcon::Critical);
}

bool Transport::OpenMedia(const DiscSource& disc, const QString& label)
{
    return Open(disc, label, false);
}

void Transport::Reload()
{
    Open(state_->disc(), state_->discLabel(), true);
}

// The open sequence. The player takes each call at once and does the slow
// part (stopping, reading the disc, starting) on its own; the movie timer
// then sees the disc play, or fail.
// Taken by value: the disc and label may be the state's own (Reload).
bool Transport::Open(DiscSource disc, QString label, bool sameDisc)
{
    emit opening(sameDisc);
    try {
        StopAction();
        modes_->SwitchOff(); // opening a disc never starts a capture, nor keeps one on
        player_.ClearItems();
        c_.logoHide->show();
        ShowLoading();
        if (disc.path.isEmpty())
            throw PlayerError("no drive for this menu item");
        if (!disc.ok()) {
            FailurePath(disc.problem);
            return false;
        }
        state_->SetDisc(disc, label);
        snapshotOptions_[1] = SnapshotPathOption(settings_, label);
        if (capture_)
            capture_->SetDiscLabel(label);
        player_.AddDisc(disc, snapshotOptions_);
        PlayAction();
    } catch (const std::exception&) {
        FailurePath();
        return false;
    }
    return true;
}

} // namespace framelift
