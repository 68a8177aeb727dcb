/*
 * Carries out the three capture modes over the player, the settings and PlaybackState. Switching a
 * mode on, or taking a single snapshot from the button, passes FreeSpaceCheck first. A capture
 * sets two player variables to the snapshot key code. The toggles disable the buttons of the other
 * modes while one is on. Timed mode takes its interval from the settings or the prompt and drives
 * the snapshots timer through SetTimerEnabled. SaveFailed switches both modes off, then hands the
 * failure to CaptureFeedback.
 */
#include "playback/capturemodes.h"

#include "capture/foldernumbering.h"
#include "playback/playerguard.h"
#include "playback/snapshotoptions.h"
#include "settings/intervaltest.h"
#include "system/ui.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QTimer>
#include <filesystem>

namespace framelift {

namespace {
// Fewer bytes than this available on the snapshot volume refuses any capture from starting.
constexpr std::uint64_t kMinimumFreeBytes = 10240;
const QString kSnapshotKey = QStringLiteral("key-snapshot");
const QString kPressedKey = QStringLiteral("key-pressed");
constexpr int kSnapshotKeyCode = 83; // "S"
} // namespace

bool QueryFreeSpace(const QString& path, std::uint64_t& available)
{
    std::error_code ec;
    const auto info = std::filesystem::space(std::filesystem::path(path.toStdString()), ec);
    // An error or an empty path leaves available untouched and returns false.
    if (ec || path.isEmpty())
        return false;
    available = info.available;
    return true;
}

CaptureModes::CaptureModes(Player& player, Settings& settings, PlaybackState& state, const Controls& controls, IntervalPrompt prompt,
                           FreeSpaceQuery freeSpace, CaptureFeedback& feedback)
    : player_(player)
    , settings_(settings)
    , state_(state)
    , c_(controls)
    , prompt_(std::move(prompt))
    , freeSpace_(std::move(freeSpace))
    , feedback_(feedback)
{
}

// An interval of zero or less never ticks, as a timer without an interval
// would not; it must not fire on every pass of the event loop.
void CaptureModes::SetTimerEnabled(bool enabled)
{
    if (enabled && c_.snapshotsTimer->interval() > 0)
        c_.snapshotsTimer->start();
    else
        c_.snapshotsTimer->stop();
}

void CaptureModes::SwitchTimerOnPause()
{
    // Flips the timer with the pause state: pausing stops it, playing on starts it; does nothing
    // while timed mode is off.
    if (state_.TimedOn())
        SetTimerEnabled(!c_.snapshotsTimer->isActive());
}

bool CaptureModes::FreeSpaceCheck()
{
    // A negative play position refuses the check without any message.
    if (player_.PlayPosition() < 0)
        return false;
    std::uint64_t available = 0;
    // A failed query keeps the last good figure; before any query succeeds it is 0, so the check
    // fails with the message.
    if (freeSpace_(settings_.SnapshotPath, available))
        diskAvailable_ = available;
    if (diskAvailable_ < kMinimumFreeBytes) {
        ui().message(QStringLiteral("Insufficient disk space."), QStringLiteral("Error"), MsgIcon::Critical);
        return false;
    }
    return true;
}

void CaptureModes::SnapshotButtonClick()
{
    GuardPlayer([&] {
        if (FreeSpaceCheck())
            Capture();
    });
}

void CaptureModes::Capture()
{
    // The disc's image folder, and the snapshot folder when it is missing
    // too; what cannot be made is reported once by the image writer.
    const QString folder = ImageFolderPath(settings_, state_.discLabel());
    // MakeImageFolder runs only when the folder is not already a directory.
    if (!QFileInfo(folder).isDir())
        MakeImageFolder(folder);
    GuardPlayer([&] {
        player_.SetPlayerVariable(kSnapshotKey, kSnapshotKeyCode);
        player_.SetPlayerVariable(kPressedKey, kSnapshotKeyCode);
    });
}

// Switching off never depends on the free space.
void CaptureModes::SwitchOff()
{
    // Going through the toggles switches off on their path that skips the free-space check and
    // enables the buttons again.
    if (state_.ContinuousOn())
        ContinuousToggle();
    if (state_.TimedOn())
        TimedToggle();
}

void CaptureModes::SaveFailed(const CaptureFailure& failure)
{
    // Both modes go off before the report, so no further capture starts from them while the
    // failure is being reported.
    SwitchOff();
    feedback_.Report(failure);
}

void CaptureModes::ContinuousToggle()
{
    GuardPlayer([&] {
        const bool on = !state_.ContinuousOn();
        if (on && !FreeSpaceCheck())
            return;
        state_.SetContinuous(on);
        // Continuous on disables the single and timed buttons; off enables them again.
        c_.snapshotButton->setEnabled(!on);
        c_.timedSnapshotsButton->setEnabled(!on);
    });
}

void CaptureModes::TimedToggle()
{
    GuardPlayer([&] {
        const bool on = !state_.TimedOn();
        if (on && !FreeSpaceCheck())
            return;
        if (on) {
            std::int32_t interval = settings_.TimedInterval;
            // With the prompt not skipped, a cancelled prompt returns before SetTimed, so timed
            // mode stays off; an accepted answer is rounded and kept in the settings as the next
            // interval.
            if (settings_.SkipTimedPrompt == 0) {
                const std::optional<QString> answer = prompt_();
                if (!answer)
                    return;
                interval = RoundHalfEven(LeadingNumber(*answer));
                settings_.TimedInterval = interval;
            }
            // Set before SetTimerEnabled, whose check means an interval of 0 or less leaves timed
            // mode on with the timer stopped.
            c_.snapshotsTimer->setInterval(interval);
        }
        state_.SetTimed(on);
        c_.snapshotButton->setEnabled(!on);
        c_.continuousSnapshotsButton->setEnabled(!on);
        // The first capture happens at once, not one interval later.
        if (on)
            Capture();
        SetTimerEnabled(on);
    });
}

} // namespace framelift
