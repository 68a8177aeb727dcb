#include "playback/transport.h"

#include "capture/capturehost.h"
#include "capture/foldernumbering.h"
#include "playback/snapshotoptions.h"
#include "settings/intervaltest.h"
#include "system/ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <filesystem>

namespace framelift {

namespace {
constexpr std::uint64_t kMinimumFreeBytes = 10240;
const QString kSnapshotKey = QStringLiteral("key-snapshot");
const QString kPressedKey = QStringLiteral("key-pressed");
constexpr int kSnapshotKeyCode = 83; // "S"
} // namespace

bool QueryFreeSpace(const QString& path, std::uint64_t& available)
{
    std::error_code ec;
    const auto info = std::filesystem::space(std::filesystem::path(path.toStdString()), ec);
    if (ec || path.isEmpty())
        return false;
    available = info.available;
    return true;
}

Transport::Transport(Player& player, Settings& settings, const LanguageReader& lang,
                     const MediaControls& controls, IntervalPrompt prompt,
                     FreeSpaceQuery freeSpace, QObject* parent)
    : QObject(parent)
    , player_(player)
    , settings_(settings)
    , lang_(lang)
    , c_(controls)
    , prompt_(std::move(prompt))
    , freeSpace_(std::move(freeSpace))
{
    BuildSnapshotOptions();
    capture_ = dynamic_cast<CaptureHost*>(&player_);
    feedback_ = new CaptureFeedback(player_, settings_, lang_, this);
    connect(feedback_, &CaptureFeedback::saveFailed, this, &Transport::SaveFailed);
}

// A player call that fails inside a click must not end the program: the
// action stops where it failed, as an unhandled error in a handler would.
template <typename F> void Transport::Guard(F&& action)
{
    try {
        action();
    } catch (const PlayerError&) {
    }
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

// The loading state is kept here, never read back from the label: a pack
// may give the loading text as "" or as any other text the label shows.
void Transport::ShowLoading()
{
    c_.timeElapsed->setText(lang_.Text(QStringLiteral("020")));
    loading_ = true;
}

void Transport::PlayAction()
{
    if (player_.ItemCount() <= 0 || player_.IsPlaying())
        return;
    if (!c_.fullScreenButton->isEnabled())
        ShowLoading();
    player_.StartPlayback();
}

void Transport::Play()
{
    Guard([&] { PlayAction(); });
}

void Transport::Pause()
{
    Guard([&] {
        if (player_.PlayPosition() < 0 || !player_.IsPlaying())
            return;
        player_.PausePlayback();
        if (timedOn_)
            SetTimerEnabled(!c_.snapshotsTimer->isActive());
    });
}

void Transport::StopAction()
{
    if (Loading())
        return;
    c_.movieProgress->setValue(0);
    c_.timeElapsed->setText(QString());
    // Stop ends every capture, whatever the player says.
    SwitchCaptureOff();
    if (player_.PlayPosition() < 0)
        return;
    player_.StopPlayback();
    player_.ClearItems();
}

void Transport::Stop()
{
    Guard([&] { StopAction(); });
}

void Transport::Rewind()
{
    Guard([&] {
        if (player_.PlayPosition() >= 0 && player_.IsPlaying())
            player_.SkipSeconds(-1);
    });
}

void Transport::FastForward()
{
    Guard([&] {
        if (player_.PlayPosition() >= 0 && player_.IsPlaying())
            player_.SkipSeconds(1);
    });
}

void Transport::Mute()
{
    Guard([&] {
        player_.SwitchMute();
        c_.muteStatus->setText(c_.muteStatus->text() == u"U" ? QStringLiteral("V") : QStringLiteral("U"));
    });
}

void Transport::VolumeChanged()
{
    if (c_.muteStatus->text() == u"V") {
        Mute();
        c_.muteStatus->repaint();
    }
    Guard([&] { player_.SetSoundVolume(c_.volumeSlider->value()); });
}

void Transport::Seek(int button, double x, double width)
{
    Guard([&] {
        if (button != Qt::LeftButton || player_.ItemCount() <= 0 || !(width > 0))
            return;
        player_.SetPlayPosition(static_cast<float>(x / width));
    });
}

void Transport::MovieTick()
{
    Guard([&] {
        const float position = player_.PlayPosition();
        const bool playing = player_.IsPlaying();
        if (position < 0 && !playing) {
            // An item that could not be played leaves the player idle; while
            // the disc is still being opened that is the opening's failure.
            if (player_.MediaFailed()) {
                player_.ClearItems();
                if (Loading())
                    FailurePath();
            }
            if (c_.fullScreenButton->isEnabled()) {
                SetMediaControlsEnabled(false);
                c_.movieProgress->setValue(0);
                c_.timeElapsed->setText(QString());
            }
            if (c_.logoHide->isHidden())
                c_.logoHide->show();
            return;
        }
        if (continuousOn_)
            Capture();
        c_.movieProgress->setValue(static_cast<int>(player_.PlayPosition() * 100));
        if (player_.IsPlaying()) {
            loading_ = false;
            c_.timeElapsed->setText(FormatDuration(player_.ElapsedSeconds()) + QStringLiteral(" / ")
                                    + FormatDuration(player_.TotalSeconds()));
            if (!c_.logoHide->isHidden())
                c_.logoHide->hide();
            if (!c_.fullScreenButton->isEnabled())
                SetMediaControlsEnabled(true);
        }
        if (player_.PlayPosition() >= 1)
            SwitchCaptureOff();
    });
}

void Transport::BuildSnapshotOptions()
{
    snapshotOptions_ = framelift::BuildSnapshotOptions(settings_);
}

void Transport::FailurePath()
{
    c_.timeElapsed->setText(QString());
    loading_ = false;
    ui().message(lang_.Text(QStringLiteral("07")), QString(), MsgIcon::Critical);
}

bool Transport::OpenMedia(const QString& drive, const QString& label)
{
    return Open(drive, label, false);
}

void Transport::Reload()
{
    Open(settings_.CurrentDrive, settings_.CurrentDiscLabel, true);
}

// The open sequence. The player takes each call at once and does the slow
// part (stopping, reading the disc, starting) on its own; the movie timer
// then sees the disc play, or fail.
bool Transport::Open(const QString& drive, const QString& label, bool sameDisc)
{
    emit opening(sameDisc);
    try {
        StopAction();
        SwitchCaptureOff(); // opening a disc never starts a capture, nor keeps one on
        player_.ClearItems();
        c_.logoHide->show();
        ShowLoading();
        if (drive.isEmpty())
            throw PlayerError("no drive for this menu item");
        const QString chosenDrive = drive, chosenLabel = label; // either may be the setting itself
        settings_.CurrentDrive = chosenDrive;
        settings_.CurrentDiscLabel = chosenLabel;
        snapshotOptions_[1] = SnapshotPathOption(settings_);
        if (capture_)
            capture_->SetDiscLabel(chosenLabel);
        player_.AddMediaItem(QStringLiteral("dvd://") + settings_.CurrentDrive, snapshotOptions_, 2, 0);
        PlayAction();
    } catch (const std::exception&) {
        FailurePath();
        return false;
    }
    return true;
}

// An interval of zero or less never ticks, as a timer without an interval
// would not; it must not fire on every pass of the event loop.
void Transport::SetTimerEnabled(bool enabled)
{
    if (enabled && c_.snapshotsTimer->interval() > 0)
        c_.snapshotsTimer->start();
    else
        c_.snapshotsTimer->stop();
}

bool Transport::FreeSpaceCheck()
{
    if (player_.PlayPosition() < 0)
        return false;
    std::uint64_t available = 0;
    if (freeSpace_(settings_.SnapshotPath, available))
        diskAvailable_ = available;
    if (diskAvailable_ < kMinimumFreeBytes) {
        ui().message(QStringLiteral("Insufficient disk space."), QStringLiteral("Error"), MsgIcon::Critical);
        return false;
    }
    return true;
}

void Transport::SnapshotButtonClick()
{
    Guard([&] {
        if (FreeSpaceCheck())
            Capture();
    });
}

void Transport::Capture()
{
    // The disc's image folder, and the snapshot folder when it is missing
    // too; what cannot be made is reported once by the image writer.
    const QString folder = ImageFolderPath(settings_);
    if (!QFileInfo(folder).isDir())
        MakeImageFolder(folder);
    Guard([&] {
        player_.SetPlayerVariable(kSnapshotKey, kSnapshotKeyCode);
        player_.SetPlayerVariable(kPressedKey, kSnapshotKeyCode);
    });
}

// Stop, the end of the title and a failed save switch both modes off
// through their toggles; switching off never depends on the free space.
void Transport::SwitchCaptureOff()
{
    if (continuousOn_)
        ContinuousToggle();
    if (timedOn_)
        TimedToggle();
}

void Transport::SaveFailed(const CaptureFailure& failure)
{
    SwitchCaptureOff();
    feedback_->Report(failure);
}

void Transport::ContinuousToggle()
{
    Guard([&] {
        if (!continuousOn_ && !FreeSpaceCheck())
            return;
        continuousOn_ = !continuousOn_;
        c_.snapshotButton->setEnabled(!continuousOn_);
        c_.timedSnapshotsButton->setEnabled(!continuousOn_);
    });
}

void Transport::TimedToggle()
{
    Guard([&] {
        if (!timedOn_ && !FreeSpaceCheck())
            return;
        if (!timedOn_) {
            std::int32_t interval = settings_.TimedInterval;
            if (settings_.SkipTimedPrompt == 0) {
                const double answer = LeadingNumber(prompt_());
                if (answer == 1)
                    return;
                interval = RoundHalfEven(answer);
                settings_.TimedInterval = interval;
            }
            c_.snapshotsTimer->setInterval(interval);
        }
        timedOn_ = !timedOn_;
        c_.snapshotButton->setEnabled(!timedOn_);
        c_.continuousSnapshotsButton->setEnabled(!timedOn_);
        if (timedOn_)
            Capture();
        SetTimerEnabled(timedOn_);
    });
}

} // namespace framelift
