#pragma once
// The three ways of capturing images from the transport: one snapshot (the
// button and Edit > Snapshot), continuous snapshots on every movie tick, and
// timed snapshots on the snapshots timer, each behind the free-space check.
// Continuous and timed exclude each other and the single snapshot button.
// Which of them is on lives in PlaybackState; the buttons reflect it.
#include "capture/capturefailure.h"
#include "playback/capturefeedback.h"
#include "playback/playbackstate.h"
#include "playback/player.h"
#include "settings/settings.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QAbstractButton;
class QTimer;

namespace framelift {

// Bytes available to the caller on the volume holding path; false when the query fails.
using FreeSpaceQuery = std::function<bool(const QString& path, std::uint64_t& available)>;
// Shows the timed-snapshot prompt and returns the accepted text; nothing when cancelled.
using IntervalPrompt = std::function<std::optional<QString>()>;

bool QueryFreeSpace(const QString& path, std::uint64_t& available);

class CaptureModes {
public:
    struct Controls {
        QAbstractButton* snapshotButton = nullptr;
        QAbstractButton* continuousSnapshotsButton = nullptr;
        QAbstractButton* timedSnapshotsButton = nullptr;
        QTimer* snapshotsTimer = nullptr;
    };

    CaptureModes(Player& player, Settings& settings, PlaybackState& state, const Controls& controls, IntervalPrompt prompt,
                 FreeSpaceQuery freeSpace, CaptureFeedback& feedback);

    void SnapshotButtonClick(); // free-space check, then the capture
    void Capture();             // Edit > Snapshot and both timers
    void ContinuousToggle();
    void TimedToggle();
    // Stop, the end of the title, a failed save and opening a disc switch
    // both modes off through their toggles.
    void SwitchOff();
    void SaveFailed(const CaptureFailure& failure);
    // Pause stops the timed snapshots' timer, and playing on starts it again.
    void SwitchTimerOnPause();

private:
    void SetTimerEnabled(bool enabled);
    bool FreeSpaceCheck();

    Player& player_;
    Settings& settings_;
    PlaybackState& state_;
    Controls c_;
    IntervalPrompt prompt_;
    FreeSpaceQuery freeSpace_;
    CaptureFeedback& feedback_;
    std::uint64_t diskAvailable_ = 0; // the last good figure; zero before any query succeeded
};

} // namespace framelift
